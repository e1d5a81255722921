#pragma once

#include <sim/accounts.h>
#include <sim/script.h>

#include <QJsonArray>
#include <QSslConfiguration>

namespace Brellow {

// Timings of the generated feed, in milliseconds.
struct SimTimings
{
    int statIntervalMs = 5000;  // between two "update_stat" pushes
    int firstCallMs = 3000;     // from login to the first call
    int answerStepMs = 3000;    // between the steps of a call: start, each answer, outcome
    int callIntervalMs = 45000; // from a call's outcome to the next call
};

// Ways of a server that is less cooperative than this one, for trying clients and
// trainers against them; all off by default.
struct SimPeerBehaviour
{
    int endSessionsAfterMs = 0;     // end each session this long after opening it; 0: never
    bool oneSessionPerUser = false; // a user's login ends that user's session elsewhere
    int takeLoginsAfterMs = 0;      // logins before this long after the start go unanswered
    int answerLoginsLateMs = 0;     // a login is taken and answered this long after it came
    bool answerLoginsTwice = false; // every answer to a login goes out twice
};

// Everything the server needs besides its socket.
struct SimConfig
{
    Accounts accounts;
    QJsonArray mediaLinks;
    bool useScript = false; // replay `script` instead of generating calls and figures
    Script script;
    SimTimings timings;
    int idleTimeoutMs = 300000; // a session without a datagram for this long ends; 0: never
    // Logins beyond this many open sessions are refused, so that a flood of logins from many
    // ports cannot make the server push to thousands of peers until they time out.
    int maxSessions = 200;
    // Log, each second, how many login datagrams arrived in it.
    bool logLoginRate = false;
    SimPeerBehaviour peer;
    // DTLS only, with this certificate and key, instead of plain UDP.
    bool useDtls = false;
    QSslConfiguration dtls;
};

} // namespace Brellow

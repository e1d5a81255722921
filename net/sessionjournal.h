#pragma once

#include <net/sessionmachine.h>

#include <QObject>

#include <functional>

namespace Brellow {

class SessionKeeper;

// The log's account of the session: what the keeper decided and why, one line per
// event, in English for the site's IT. The window shows the same events to the
// agent; this is the record that stays.
class SessionJournal : public QObject
{
    Q_OBJECT

public:
    using Writer = std::function<void(const QString &line)>;

    SessionJournal(SessionKeeper *keeper, Writer write, QObject *parent = nullptr);

private:
    void onStateChanged(SessionMachine::State from, SessionMachine::State to);
    void onResumeStopped(SessionMachine::Stop why);

    SessionKeeper *m_keeper;
    Writer m_write;
};

} // namespace Brellow

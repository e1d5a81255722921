/*
 * Holds one row per Setting with its key, scope, type, default and description, and the admin
 * guide's words for scopes and types. entry() finds a row by using the enum's value as an index,
 * which holds only because a compile-time check ties the row order to the enum order; entries()
 * hands out the whole table for listing.
 */
#include <app/settingstable.h>

namespace Brellow {

namespace {

using namespace Qt::StringLiterals;
using Scope = SettingsTable::Scope;
using Type = SettingsTable::Type;

// In the order of the enum, so that entry() can index it.
constexpr std::array<SettingsTable::Entry, SettingsTable::Count> table{{
    {Setting::LoginUsername, "loginUsername"_L1, Scope::User, Type::String, "empty"_L1,
     "the user name of the last login, offered at the next"_L1},
    {Setting::MainWindowGeometry, "mainWindowGeometry"_L1, Scope::User, Type::ByteArray, "none"_L1,
     "the window's place and size at the last exit; without it, the default place"_L1},
    {Setting::Server, "server"_L1, Scope::Site, Type::Address, "built in"_L1,
     "the statistics server, after --server and $BRELLOW_SERVER"_L1},
    {Setting::LeanEngine, "leanEngine"_L1, Scope::Site, Type::Bool, "true"_L1,
     "the web engine's defaults for machines without a GPU; false keeps Qt's"_L1},
    {Setting::Resume, "resume"_L1, Scope::Site, Type::Minutes, "60"_L1,
     "how long a session the server ended is resumed; 0 turns it off"_L1},
    {Setting::Language, "language"_L1, Scope::Site, Type::LanguageTag, "the desktop's"_L1,
     "the language of the window and its boxes (de, pt_BR, ...); en for English"_L1},
    {Setting::Accessibility, "accessibility"_L1, Scope::Site, Type::Bool, "false"_L1,
     "true shows the page to screen readers always; otherwise only when the desktop's accessibility is on"_L1},
    {Setting::Dtls, "dtls"_L1, Scope::Site, Type::Bool, "false"_L1,
     "true speaks DTLS 1.2 to the server (a DTLS terminator in front of it), never in clear"_L1},
    {Setting::CaCertificates, "caCertificates"_L1, Scope::Site, Type::File, "the system's"_L1,
     "with dtls: a PEM file of the authorities the server's certificate must come from"_L1},
    {Setting::ServerName, "serverName"_L1, Scope::Site, Type::String, "the host of server"_L1,
     "with dtls: the name the server's certificate must carry"_L1},
}};

// Also catches a row left out: the array's unfilled tail is value-initialized with setting
// LoginUsername (0), which fails at any index above 0.
constexpr bool inEnumOrder()
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::size_t(table[i].setting) != i)
            return false;
    }
    return true;
}
// A new Setting needs its row at the matching place and Count raised by one; a row without the
// larger Count does not compile, and the larger Count without the row fails this check.
static_assert(inEnumOrder(), "the settings table must follow the order of enum Setting");

} // namespace

const std::array<SettingsTable::Entry, SettingsTable::Count> &SettingsTable::entries()
{
    return table;
}

const SettingsTable::Entry &SettingsTable::entry(Setting setting)
{
    // No range check: setting must be one of the enum's values, which the table then always
    // covers.
    return table[std::size_t(setting)];
}

QLatin1StringView SettingsTable::scopeName(Scope scope)
{
    switch (scope) {
    case Scope::User:
        return "user"_L1;
    case Scope::Site:
        return "site"_L1;
    }
    // Reached only by a value outside the enum, giving an empty name.
    return {};
}

QLatin1StringView SettingsTable::typeName(Type type)
{
    switch (type) {
    case Type::String:
        return "string"_L1;
    case Type::ByteArray:
        return "bytes"_L1;
    case Type::Address:
        return "HOST[:PORT]"_L1;
    case Type::Bool:
        return "bool"_L1;
    case Type::Minutes:
        return "minutes"_L1;
    case Type::LanguageTag:
        return "language"_L1;
    case Type::File:
        return "file"_L1;
    }
    return {};
}

} // namespace Brellow

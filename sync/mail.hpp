// One message to the recipient that a preferences record names, through that record's mail server
// and log-in: the e-mailed report of a synchronisation and the preferences' test e-mail. Callable
// from any thread; each call uses its own SMTP client.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "sync/preferences.hpp"

namespace bv::sync {

// Why the settings cannot reach a server, in the program's own words: a port outside 1-65535 (a
// 16-bit port would take another number's low bits). "" when nothing stands in the way.
std::string mail_settings_fault(const preferences::object& settings);

// Whether the server accepted the message; settings with a fault send nothing. The record's credentials
// are unprotected for the log-in, which happens only when smtp_auth is set; every step of the dialogue
// gives up after the timeout. Nothing is thrown: the client's own traces tell what went wrong. A stop
// flag, when given and set from another thread, ends the dialogue within a quarter of a second, as a
// failure.
bool send_mail(const preferences::object& settings, const std::string& subject, const std::string& body,
               std::chrono::milliseconds timeout, const std::atomic<bool>* stop = nullptr);

}  // namespace bv::sync

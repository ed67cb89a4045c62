// The preferences dialog's test e-mail against a real SMTP server on the loopback: the edited settings
// sent without being saved, the dialog disabled while it sends, each log-in choice, the failures, a
// server that never answers, a close while the sender waits, and that the password leaks nowhere.
#include <apr_general.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <boost/filesystem.hpp>
#include <boost/signals2/connection.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/log_channel.hpp"
#include "core/text.hpp"
#include "gui/dialogs/preferences.hpp"
#include "gui/main_dialog.hpp"
#include "tests/gui/preferences_support.hpp"
#include "tests/gui/window_support.hpp"
#include "tests/support/captured_fd.hpp"
#include "tests/support/smtp_real_server.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using bv::gui::main_dialog;
using bv::gui::preferences::dialog;
using bv::testing::modal_call;
using bv::testing::modal_recorder;
using bv::testing::smtp_test_server;

// Also looked for, raw and encoded, in logs, streams, boxes and the stored file, so the password
// must be text that would not turn up there by chance.
const std::string user = "ann";
const std::string password = "s3cret:pa55";
// Compared whole, so the address must be the one type_settings types and the line break must stay
// in this order, \n before \r.
const QString sent_text = QStringLiteral(
    "The test email has been successfully sent to <ann@example.org>\n\rPlease check your email.");

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The seam, also noting whether each box's parent could be used when the box showed.
class mail_seam : public modal_recorder {
  public:
    // Adds one entry per box, so enabled_at_box[i] belongs to boxes()[i]. A request without a
    // parent also counts as false; a test that needs to tell the two apart must check the parent
    // as well.
    int show_box(const bv::gui::modal::box& request) override {
        enabled_at_box.push_back(request.parent && request.parent->isEnabled());
        return modal_recorder::show_box(request);
    }
    // The boxes shown so far, after the dialog's own call.
    std::vector<modal_call> boxes() const {
        // Builds a fresh copy on each call, filtered by kind, so callers may keep the result while
        // later boxes are still being added to calls.
        std::vector<modal_call> shown;
        for (const auto& call : calls)
            if (call.kind == modal_call::box)
                shown.push_back(call);
        return shown;
    }
    std::vector<bool> enabled_at_box;
};

// A port on the loopback: listening but never answering, or with nothing listening at all.
class loopback_port {
  public:
    // The number is learned by binding first, in both modes. Without listening the socket is then
    // closed and port_ keeps the number, so a connection to it is refused.
    explicit loopback_port(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // Zeroed, so sin_port is 0 and bind lets the kernel pick a free port; getsockname then
        // writes the chosen one back into address.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // With a backlog the kernel completes connections although nothing here calls accept, so a
        // client connects and then waits for a greeting that never comes.
        if (listening)
            ::listen(fd_, 4);
        else
            closed();
    }
    ~loopback_port() { closed(); }
    loopback_port(const loopback_port&) = delete;
    loopback_port& operator=(const loopback_port&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    // Runs twice for a port that does not listen, from the constructor and the destructor. Setting
    // -1 keeps the second call from closing a descriptor number that has since been given to
    // something else.
    void closed() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_;
    std::uint16_t port_ = 0;
};

// What the four log channels receive, from any thread, while alive.
class channel_log {
  public:
    // Each handler holds this, so the object must stay where it was built; its mutex already rules
    // out copying and moving.
    channel_log() {
        for (bv::core::log_channel* channel :
             {&bv::core::out, &bv::core::err, &bv::core::verbose, &bv::core::debug})
            connections_.emplace_back(channel->connect([this](const std::string& text) {
                std::lock_guard lock(mutex_);
                text_ += text;
            }));
    }
    // Returns a copy made under the lock, as a sender thread may still be appending.
    std::string text() {
        std::lock_guard lock(mutex_);
        return text_;
    }

  private:
    std::mutex mutex_;
    std::string text_;
    // Declared last and so destroyed first: the handlers are disconnected before the text and the
    // mutex they use go away.
    std::vector<boost::signals2::scoped_connection> connections_;
};

// The settings a person types for a test against the server, without saving them.
void type_settings(dialog& box, std::uint16_t port) {
    box.tabWidget->setCurrentIndex(2);
    box.mailEnable->setChecked(true);
    box.mailServer->setText("localhost");
    box.mailServerPort->setText(QString::number(port));
    box.mailSenderName->setText("Zarn");
    box.mailSenderAddress->setText("zarn@example.org");
    box.mailRecipientName->setText("Ann");
    box.mailRecipientAddress->setText("ann@example.org");
}

// A null method leaves the current choice alone. The log-in switch is set before the method, since
// click() does nothing on a disabled button.
void type_log_in(dialog& box, bool enabled, QRadioButton* method, const std::string& typed_password) {
    box.mailAuthEnabled->setChecked(enabled);
    if (method)
        method->click();
    box.mailAuthUser->setText(q(user));
    // Key clicks insert into what the field already holds, so a password left from an earlier
    // opening of the dialog would otherwise stay in front of the new one.
    box.mailAuthPass->clear();
    QTest::keyClicks(box.mailAuthPass, q(typed_password));
}

// Clicks "Send test email" and waits for the result's box, answered OK; answers that box's title.
QString send_test(dialog& box, mail_seam& seam) {
    // Counted before the click so that an older box is not taken for this result: on a third send
    // before is 2, and the wait ends when there are 3.
    const std::size_t before = seam.boxes().size();
    // The answer is queued before the click, because the box may come up as soon as the wait below
    // runs the event loop.
    seam.answer_box(0);
    box.sendTestEmail->click();
    // qWaitFor keeps handling events, which lets the sender's result reach the dialog. After a
    // minute without a box the title "no box" makes the caller's comparison fail instead of
    // hanging.
    if (!QTest::qWaitFor([&] { return seam.boxes().size() > before; }, 60'000))
        return QStringLiteral("no box");
    return seam.boxes().back().title;
}

}  // namespace

// Each test starts its own server or silent port, makes a window, and passes open_preferences a
// script that works the open dialog and returns its result code. The certificate is shared by the
// whole run, while the fixture and the window are renewed around each test.
class test_email_test : public QObject {
    Q_OBJECT

    static inline std::unique_ptr<bv::testing::temp_folder> certificates;
    bv::testing::preferences_fixture fixture;
    std::unique_ptr<main_dialog> window;
    // Qt Test runs all the tests on one object, so the count goes on from test to test and no two
    // servers get the same folder: server-1, server-2 and so on.
    int servers = 0;

    boost::filesystem::path certificate(const char* name) const {
        return boost::filesystem::path(certificates->path().string()) / name;
    }
    // The same server.pem is named in SSL_CERT_FILE, so the client accepts the certificate the
    // server presents here.
    std::vector<std::string> tls_options() const {
        return {"--cert", certificate("server.pem").string(), "--key", certificate("server.key").string()};
    }
    boost::filesystem::path server_folder() {
        return boost::filesystem::path(certificates->path().string()) /
               ("server-" + std::to_string(++servers));
    }
    // The defaults are stored before the window is built, so whatever it reads while starting is
    // already the default. The window lives until cleanup, and the reference is valid that long.
    main_dialog& window_on_defaults() {
        bv::testing::store_preferences({});
        window = std::make_unique<main_dialog>();
        return *window;
    }

  private slots:
    // As the program's own start does.
    void initTestCase() {
        ::signal(SIGPIPE, SIG_IGN);
        // Must come before anything that uses APR, and is matched by apr_terminate in
        // cleanupTestCase.
        apr_initialize();
        certificates = std::make_unique<bv::testing::temp_folder>("mail-");
        // A failure here makes Qt Test skip the tests, which could not connect over TLS without
        // the certificate.
        QVERIFY(bv::testing::make_test_certificate(certificates->path().string(), "server",
                                                   "subjectAltName=DNS:localhost"));
        // In this process only, so that the client trusts the test's server.
        ::setenv("SSL_CERT_FILE", certificate("server.pem").c_str(), 1);
    }
    void cleanupTestCase() {
        ::unsetenv("SSL_CERT_FILE");
        // Released by hand because a static would otherwise last until after main, leaving the
        // folder's removal to static destruction.
        certificates.reset();
        apr_terminate();
    }
    void init() { fixture.init(); }
    void cleanup() {
        // The window goes first, while the fixture it ran under is still in place.
        window.reset();
        fixture.cleanup();
    }

    void the_edited_settings_are_sent_while_the_dialog_waits_and_nothing_is_stored() {
        smtp_test_server server(server_folder(), tls_options());
        QVERIFY2(server.port() != 0, "aiosmtpd did not start");
        main_dialog& shown_on = window_on_defaults();
        // Read after window_on_defaults, which writes the preferences itself; taken earlier, the
        // comparison at the end could differ for that reason alone.
        const std::string before = bv::testing::read_file(bv::testing::globals_path());
        mail_seam seam;
        bool disabled_while_sending = false;
        // Used for its address only, as the dialog may be gone when it is compared.
        const QWidget* shown = nullptr;
        bv::testing::open_preferences(shown_on, seam, [&](dialog& box) {
            shown = &box;
            type_settings(box, server.port());
            seam.answer_box(0);
            box.sendTestEmail->click();
            // The condition is tested before any event is handled, so a dialog that the click
            // itself disables is noticed at once.
            disabled_while_sending = QTest::qWaitFor([&] { return !box.isEnabled(); }, 60'000);
            const bool answered = QTest::qWaitFor([&] { return !seam.boxes().empty(); }, 60'000);
            // QVERIFY expands to a bare return, which a lambda that returns int cannot hold. The
            // inner lambda returns nothing, so a failed check is recorded and the script still
            // goes on to close the dialog.
            [&] {
                QVERIFY(answered);
                QVERIFY(box.isEnabled());
            }();
            // Cancel, so that the edits are dropped and the globals file can be compared with its
            // earlier content.
            box.buttonCancel->click();
            return box.result();
        });
        QVERIFY(seam.script_done());
        QVERIFY(disabled_while_sending);
        const auto boxes = seam.boxes();
        QCOMPARE(boxes.size(), std::size_t{1});
        QCOMPARE(boxes[0].title, QStringLiteral("Mail sent"));
        QCOMPARE(boxes[0].text, sent_text);
        QCOMPARE(boxes[0].icon, bv::gui::modal::icon::information);
        QCOMPARE(boxes[0].format, Qt::PlainText);
        QVERIFY(boxes[0].buttons.isEmpty());
        // The box appears while the dialog is still disabled, and the check inside the script sees
        // it enabled again afterwards. The parent comparison below rules out that false came from
        // a missing parent.
        QCOMPARE(seam.enabled_at_box, std::vector<bool>{false});
        QCOMPARE(boxes[0].parent, shown);

        // Messages are numbered from 1, so having the first and not the second means that exactly
        // one was delivered.
        QVERIFY(server.has_message(1));
        QVERIFY(!server.has_message(2));
        const auto message = server.message(1);
        QCOMPARE(message.get<std::string>("mail_from"), std::string("zarn@example.org"));
        QCOMPARE(message.get_child("rcpt_tos").front().second.data(), std::string("ann@example.org"));
        const std::string content = message.get<std::string>("content");
        QVERIFY(content.find("Subject: Test Email\r\n") != std::string::npos);
        QVERIFY(content.find("FROM: Zarn <zarn@example.org>\r\n") != std::string::npos);
        QVERIFY(content.find("Reply-To: zarn@example.org\r\n") != std::string::npos);
        // The empty line ends the headers, so this also pins the sentence to the start of the
        // body.
        QVERIFY(content.find("\r\n\r\nIf you see this email, it means that your current settings are working "
                             "fine\r\n") != std::string::npos);
        QCOMPARE(bv::testing::read_file(bv::testing::globals_path()), before);
    }

    void each_log_in_choice_reaches_the_server_as_chosen_and_the_password_nowhere_else() {
        const struct {
            const char* what;
            bool tls;
            bool log_in;
            bool plain;
            std::string typed;
            const char* result;
            const char* logged;  // the server's log-in log
            bool arrives;        // the client's dialogue goes on after a refused log-in
            bool authenticated;
        } cases[] = {
            {"log-in unchecked", true, false, false, password, "Mail sent", "", true, false},
            {"Login", true, true, false, password, "Mail sent", "LOGIN ann accepted", true, true},
            {"Plain", true, true, true, password, "Mail sent", "PLAIN ann accepted", true, true},
            {"a wrong password", true, true, false, "wrong", "Mail failed", "LOGIN ann refused", true, false},
            {"a server without TLS", false, true, true, password, "Mail failed", "", false, false},
        };
        // The password raw, in base64 as AUTH LOGIN sends it, and in the AUTH PLAIN form: NUL,
        // ann, NUL, password, 16 bytes before encoding. The first NUL is built with a count
        // because a "\0" literal would be read as an empty string.
        const std::vector<std::string> secrets = {
            password, bv::core::base64_encode(password),
            bv::core::base64_encode(std::string(1, '\0') + user + '\0' + password)};
        main_dialog& shown_on = window_on_defaults();
        for (const auto& c : cases) {
            // Without the certificate options the server has no TLS to offer. That row expects an
            // empty log-in log: the client must give up before it sends the password.
            smtp_test_server server(server_folder(), c.tls ? tls_options() : std::vector<std::string>{});
            QVERIFY2(server.port() != 0, "aiosmtpd did not start");
            mail_seam seam;
            channel_log channels;
            std::string streams;
            QString result;
            bv::testing::open_preferences(shown_on, seam, [&](dialog& box) {
                type_settings(box, server.port());
                type_log_in(box, c.log_in, c.plain ? box.mailAuthTypePlain : box.mailAuthTypeLogin, c.typed);
                {
                    // The block ends the capture of both streams before OK is pressed, so streams
                    // holds what was written during the send.
                    bv::testing::captured_fd out(1), err(2);
                    result = send_test(box, seam);
                    streams = out.text() + err.text();
                }
                // OK rather than Cancel, so the globals file searched below is the one left after
                // settings with a typed password were accepted.
                return bv::testing::press_ok(box);
            });
            QVERIFY2(seam.script_done(), c.what);
            QVERIFY2(result == QString::fromLatin1(c.result), c.what);
            if (*c.logged)
                QVERIFY2(server.auth_log().find(c.logged) != std::string::npos, c.what);
            else
                QVERIFY2(server.auth_log().empty(), c.what);
            // A refused log-in still leaves a message here, marked as not authenticated, although
            // the dialog reports a failure.
            QVERIFY2(server.has_message(1) == c.arrives, c.what);
            if (c.arrives)
                QVERIFY2(server.message(1).get<bool>("authenticated") == c.authenticated, c.what);
            QString seen;
            for (const auto& call : seam.calls)
                seen += call.title + call.text;
            const std::string stored = bv::testing::read_file(bv::testing::globals_path());
            for (const std::string& secret : secrets) {
                QVERIFY2(channels.text().find(secret) == std::string::npos, c.what);
                QVERIFY2(streams.find(secret) == std::string::npos, c.what);
                QVERIFY2(!seen.contains(q(secret)), c.what);
                QVERIFY2(server.replies().find(secret) == std::string::npos, c.what);
                QVERIFY2(stored.find(secret) == std::string::npos, c.what);
            }
        }
    }

    void missing_addresses_and_a_closed_port_fail_without_a_message() {
        smtp_test_server server(server_folder(), tls_options());
        QVERIFY(server.port() != 0);
        // Made while the server holds its own port, so the two numbers differ.
        loopback_port closed(false);
        const struct {
            const char* what;
            std::function<void(dialog&)> edit;
        } cases[] = {
            {"no sender address", [](dialog& box) { box.mailSenderAddress->clear(); }},
            {"no recipient address", [](dialog& box) { box.mailRecipientAddress->clear(); }},
            {"nothing listening",
             [&](dialog& box) { box.mailServerPort->setText(QString::number(closed.port())); }},
        };
        main_dialog& shown_on = window_on_defaults();
        for (const auto& c : cases) {
            mail_seam seam;
            QString result;
            bv::testing::open_preferences(shown_on, seam, [&](dialog& box) {
                type_settings(box, server.port());
                // Runs after type_settings, so each row spoils one setting of an otherwise working
                // set.
                c.edit(box);
                bv::testing::captured_fd err(2);
                result = send_test(box, seam);
                return QDialog::Rejected;
            });
            QVERIFY2(result == QStringLiteral("Mail failed"), c.what);
            QCOMPARE(seam.boxes().back().text, QStringLiteral("The test email has failed!"));
            QCOMPARE(seam.boxes().back().icon, bv::gui::modal::icon::critical);
            // One server serves all three rows, so a message let through by an earlier row would
            // also fail the later ones.
            QVERIFY2(!server.has_message(1), c.what);
        }
    }

    // A port past 65535 would reach the server at its low 16 bits.
    void a_port_outside_1_to_65535_fails_with_its_reason_and_reaches_no_server() {
        smtp_test_server server(server_folder(), tls_options());
        QVERIFY(server.port() != 0);
        main_dialog& shown_on = window_on_defaults();
        // With the server on 40000 the first value is 105536, whose low 16 bits are 40000 again; a
        // port cut to 16 bits would deliver the mail and be caught below. 0 and -25 try the lower
        // end.
        for (const int port : {server.port() + 65536, 0, -25}) {
            mail_seam seam;
            QString result;
            bool enabled_after = false;
            bv::testing::open_preferences(shown_on, seam, [&](dialog& box) {
                type_settings(box, server.port());
                box.mailServerPort->setText(QString::number(port));
                result = send_test(box, seam);
                enabled_after = box.isEnabled();
                return QDialog::Rejected;
            });
            QCOMPARE(result, QStringLiteral("Mail failed"));
            // The reason quotes the number as typed, such as 105536 or -25, not a shortened one.
            QCOMPARE(seam.boxes().back().text, "The test email has failed!\nThe SMTP port " +
                                                   QString::number(port) + " is outside 1-65535.");
            QCOMPARE(seam.boxes().back().icon, bv::gui::modal::icon::critical);
            QVERIFY(enabled_after);
            QVERIFY(!server.has_message(1));
        }
    }

    void a_server_that_never_answers_fails_in_time_and_a_close_waits_for_the_sender() {
        loopback_port silent(true);
        main_dialog& shown_on = window_on_defaults();
        mail_seam seam;
        bv::testing::open_preferences(shown_on, seam, [&](dialog& box) {
            // Set before the click, so that the send gives up after 300 ms instead of the usual
            // time-out.
            box.mail_timeout = std::chrono::milliseconds(300);
            type_settings(box, silent.port());
            bv::testing::captured_fd err(2);
            const QString result = send_test(box, seam);
            [&] {
                QCOMPARE(result, QStringLiteral("Mail failed"));
                QVERIFY(box.isEnabled());
                QVERIFY(box.sendTestEmail->isEnabled());
            }();
            return QDialog::Rejected;
        });
        QVERIFY(seam.script_done());

        // Closed by its close box while the sender waits: the command returns once the sender has
        // ended, and its late result shows no box.
        mail_seam closing;
        bool was_waiting = false;
        bv::testing::open_preferences(shown_on, closing, [&](dialog& box) {
            box.mail_timeout = std::chrono::milliseconds(500);
            type_settings(box, silent.port());
            box.sendTestEmail->click();
            was_waiting = QTest::qWaitFor([&] { return !box.isEnabled(); }, 60'000);
            box.close();
            return box.result();
        });
        QVERIFY(was_waiting);
        QVERIFY(closing.script_done());
        // Runs the event loop a little longer, so that a result still queued when the dialog
        // closed would be handled and its box noticed.
        QTest::qWait(50);
        QVERIFY(closing.boxes().empty());
    }

    // With the mail time-out of a minute, a close while the sender waits on a server that never
    // answers stops the sender: the close returns at once, and no box follows.
    void a_close_during_a_test_stops_the_sender_and_shows_no_box() {
        loopback_port silent(true);
        main_dialog& shown_on = window_on_defaults();
        mail_seam closing;
        bool was_waiting = false;
        std::chrono::steady_clock::time_point closed;
        // Declared outside the script so that it outlasts the dialog: the line looked for at the
        // end may be written while the dialog is closing.
        bv::testing::captured_fd err(2);
        bv::testing::open_preferences(shown_on, closing, [&](dialog& box) {
            type_settings(box, silent.port());
            QTest::mouseClick(box.sendTestEmail, Qt::LeftButton);
            was_waiting = QTest::qWaitFor([&] { return !box.isEnabled(); }, 60'000);
            // Taken just before the close and compared after open_preferences has returned, so the
            // five seconds cover the whole way out, far less than the mail time-out.
            closed = std::chrono::steady_clock::now();
            box.close();
            return box.result();
        });
        QVERIFY(std::chrono::steady_clock::now() - closed < std::chrono::seconds(5));
        QVERIFY(was_waiting);
        QVERIFY(closing.script_done());
        QTest::qWait(50);
        QVERIFY(closing.boxes().empty());
        QVERIFY(err.text().find("client: the sending was stopped") != std::string::npos);
    }

    // Sends three times from one open dialog, with a failure in the middle, to show that neither a
    // finished nor a failed sender blocks the next.
    void a_second_test_replaces_the_first_sender() {
        smtp_test_server server(server_folder(), tls_options());
        QVERIFY(server.port() != 0);
        main_dialog& shown_on = window_on_defaults();
        mail_seam seam;
        QStringList results;
        bv::testing::open_preferences(shown_on, seam, [&](dialog& box) {
            type_settings(box, server.port());
            results << send_test(box, seam);
            box.mailRecipientAddress->clear();
            {
                bv::testing::captured_fd err(2);
                results << send_test(box, seam);
            }
            box.mailRecipientAddress->setText("ann@example.org");
            results << send_test(box, seam);
            return QDialog::Rejected;
        });
        QCOMPARE(results, QStringList({"Mail sent", "Mail failed", "Mail sent"}));
        // The failed send delivers nothing, so the third send arrives as message 2 and there is no
        // message 3.
        QVERIFY(server.has_message(2));
        QVERIFY(!server.has_message(3));
    }
};

// Supplies main with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(test_email_test)
#include "test_email_test.moc"

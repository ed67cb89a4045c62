// The update check against a scripted loopback server: the dialog as opened, the question before
// going online, the judgement of served, damaged and missing lists, a second check, a stalled server,
// and that nothing the server sends is kept.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/application.hpp"
#include "core/version_info.hpp"
#include "gui/dialogs/update.hpp"
#include "gui/main_dialog.hpp"
#include "sync/archive.hpp"
#include "sync/data_store.hpp"
#include "sync/version_list.hpp"
#include "tests/core/http_script_server.hpp"
#include "tests/gui/window_support.hpp"
#include "tests/support/files_under.hpp"
#include "tests/support/scoped_env.hpp"

namespace {

using bv::core::application::info;
using bv::gui::update::dialog;
using bv::test::http_reply;
using bv::test::http_response;
using bv::test::http_script_server;

// Uses the program's own writer, so served lists have the format that the update check reads.
std::string archive(const std::vector<info>& list) {
    std::ostringstream stream;
    bv::sync::write_archive(stream, list);
    return stream.str();
}

http_reply ok(const std::string& body) {
    return {http_response("200 OK", body)};
}

// Climbs two levels from the store's folder, past "global" and the owner's folder such as
// "default", to the folder that holds the owners.
std::filesystem::path data_folder() {
    return std::filesystem::path(bv::core::application::info_store().folder()).parent_path().parent_path();
}

// Read in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string.
std::string stored_history() {
    std::ifstream in(bv::core::application::info_store().path("zarn"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A server of the version file, named by ZARN_WEB_SERVER for its lifetime.
class version_server {
  public:
    explicit version_server(http_reply reply)
        : server_({{"/zarn/zarn.nfo", std::move(reply)}}), env_("ZARN_WEB_SERVER", server_.url("")) {}
    std::string address() const { return server_.url(""); }
    std::vector<std::string> paths() const { return server_.paths(); }

  private:
    // The order of these two matters: the variable takes its value from the running server, and on
    // destruction it is restored before the server goes.
    http_script_server server_;
    bv::testing::scoped_env env_;
};

// Starts a check and waits until it has been judged; the caller scripts "Go online?" and the result.
void check(dialog& box) {
    // The click returns after the seam has answered "Go online?", so the button is already
    // disabled if the download began. Waiting for it to be enabled again runs the event loop, in
    // which the result box takes the next scripted answer.
    box.checkButton->click();
    QVERIFY2(!box.checkButton->isEnabled(), "disabled while the download runs");
    QTRY_VERIFY_WITH_TIMEOUT(box.checkButton->isEnabled(), 30'000);
}

QString log_of(dialog& box) {
    return box.changeLog->toPlainText();
}

}  // namespace

class update_dialog_test : public QObject {
    Q_OBJECT

  private slots:
    // The profile is global and one test changes it, so it is set back before each test.
    void init() { bv::core::application::program_options.profile = "default"; }

    void opens_from_the_help_menu_and_saves_the_built_in_history_under_the_default_owner() {
        // A profile other than the default one, to show that the history still lands under
        // "default" and not under "work".
        bv::core::application::program_options.profile = "work";
        bv::gui::main_dialog window;
        std::string first;
        // The second round finds the file already there and must leave exactly the same bytes.
        for (int round = 0; round < 2; ++round) {
            bv::testing::modal_recorder seam;
            seam.answer_dialog([](QDialog& shown) -> int {
                auto& box = dynamic_cast<dialog&>(shown);
                // QCOMPARE and QVERIFY return without a value on failure, which a function
                // returning int does not allow, so they sit in an inner lambda that returns
                // nothing.
                [&] {
                    QCOMPARE(box.size(), QSize(511, 472));
                    QCOMPARE(box.currentVersion->text(),
                             QStringLiteral("Current Version: Zarnwell 2.05 Build 2565"));
                    QCOMPARE(box.status->text(), QStringLiteral("Status: Unknown"));
                    // The history is saved on opening, yet the dialog shows none of it before a
                    // check has been made.
                    QCOMPARE(log_of(box), QStringLiteral("ChangeLog is not available."));
                    QVERIFY(box.changeLog->isReadOnly());
                    QVERIFY(box.checkButton->isEnabled());
                }();
                return QDialog::Rejected;
            });
            window.helpCheckForUpdatesAction->trigger();
            QVERIFY(seam.script_done());
            QCOMPARE(seam.calls.at(0).title, QStringLiteral("Check For Updates"));
            QCOMPARE(seam.calls.at(0).parent, &window);

            const auto file = data_folder() / "default" / "global" / "zarn.nfo";
            QVERIFY(std::filesystem::exists(file));
            QVERIFY(!std::filesystem::exists(data_folder() / "work" / "global" / "zarn.nfo"));
            // Reading the file back proves that it holds the whole built-in history and not merely
            // that it exists.
            std::ifstream in(file, std::ios::binary);
            std::vector<info> list;
            QVERIFY(bv::core::application::load_infos(in, list));
            QVERIFY(list == bv::core::application::release_history());
            if (round == 0)
                first = stored_history();
            else
                QCOMPARE(stored_history(), first);
        }
    }

    void a_data_folder_that_cannot_be_made_shows_the_error_and_no_dialog() {
        bv::gui::main_dialog window;
        const auto owner = data_folder() / "default";
        std::filesystem::remove_all(owner);
        // A plain file at the owner's path makes it impossible to create the folder below it.
        bv::testing::write_file(owner, "a file where the owner's folder belongs");
        {
            bv::testing::modal_recorder seam;
            seam.answer_box(0);
            window.helpCheckForUpdatesAction->trigger();
            QVERIFY(seam.script_done());
            // One call means the error box alone: a dialog opened after it would be a second.
            QCOMPARE(seam.calls.size(), std::size_t{1});
            QCOMPARE(seam.calls[0].title, QStringLiteral("Error"));
            QCOMPARE(seam.calls[0].icon, bv::gui::modal::icon::critical);
            QVERIFY(!seam.calls[0].text.isEmpty());
        }
        std::filesystem::remove(owner);
        // Now the folders exist, but a directory stands where the file belongs. Failing to write
        // the history must not keep the dialog from opening.
        std::filesystem::create_directories(owner / "global" / "zarn.nfo");
        bv::testing::modal_recorder seam;
        seam.answer_dialog([](QDialog&) { return 0; });
        window.helpCheckForUpdatesAction->trigger();
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.size(), std::size_t{1});
        // Removes the obstacle, as later tests use the same owner's folder.
        std::filesystem::remove_all(owner);
    }

    void goes_online_only_after_yes() {
        version_server server(ok(archive({bv::core::application::current_version()})));
        dialog box;
        // Answers are positions in the button list: 0 is Yes, 1 is No, and -1 is neither button.
        // Anything but 0 has to count as a refusal.
        for (int refusal : {1, -1}) {
            bv::testing::modal_recorder seam;
            seam.answer_box(refusal);
            box.checkButton->click();
            QCOMPARE(seam.calls.size(), std::size_t{1});
            QCOMPARE(seam.calls[0].title, QStringLiteral("Go online?"));
            QCOMPARE(seam.calls[0].text,
                     QStringLiteral("Zarn will now connect to 127.0.0.1 to get update information.\n"
                                    "Are you sure you want to continue?"));
            QCOMPARE(seam.calls[0].buttons, QStringList({"&Yes", "&No"}));
            // Gives a request sent by mistake time to reach the server before its list of paths is
            // checked.
            QTest::qWait(50);
            QVERIFY(server.paths().empty());
            QVERIFY(box.checkButton->isEnabled());
        }
        // The same dialog goes online after two refusals, so a refusal leaves nothing behind that
        // blocks a later check.
        bv::testing::modal_recorder seam;
        seam.answer_box(0).answer_box(0);
        check(box);
        QCOMPARE(server.paths(), std::vector<std::string>{"/zarn/zarn.nfo"});
    }

    void served_lists_are_judged_by_their_first_newer_version() {
        const info running = bv::core::application::current_version();
        const info html{"Zarnwell", 3, 0, 1, {"<b>x</b>"}};
        // The running version is 2.05 build 2565. Build 2566 is newer by its build alone, while
        // 2.06 build 0 is newer although its build is lower, so the parts must be compared in
        // order. An older version listed beside the running one gives no update.
        const struct {
            std::vector<info> list;
            bool newer;
        } cases[] = {
            {{running}, false},
            {{{"Zarnwell", 2, 5, 2566, {"- n"}}}, true},
            {{{"Zarnwell", 2, 6, 0, {}}}, true},
            {{html}, true},
            {{bv::core::application::version_1_0_20(), running}, false},
        };
        for (const auto& c : cases) {
            // A newer version asks whether to open the browser, so both Yes and No are played; the
            // other result has a single button to press.
            for (int answer : c.newer ? std::vector<int>{0, 1} : std::vector<int>{0}) {
                version_server server(ok(archive(c.list)));
                const std::string page = server.address() + "/zarn/page.downloads.php";
                dialog box;
                bv::testing::modal_recorder seam;
                seam.answer_box(0).answer_box(answer);
                // An opened page is scripted just for Yes. After No, the call count of 2 below
                // shows that no browser was started.
                if (c.newer && answer == 0)
                    seam.answer_open(true);
                check(box);
                QVERIFY(seam.script_done());
                std::ostringstream expected_log;
                // The expected log comes from the dialog's own formatter, so these comparisons
                // check what is shown. The format itself is pinned by the literal strings after
                // the loop.
                bv::gui::update::write_change_log(expected_log, c.list);
                if (c.newer) {
                    QCOMPARE(seam.calls.at(1).title, QStringLiteral("Updates available"));
                    QCOMPARE(seam.calls.at(1).text,
                             QStringLiteral("A new version is available for download.\nWould you like Zarn "
                                            "to launch the web browser for you?"));
                    QCOMPARE(seam.calls.size(), std::size_t(answer == 0 ? 3 : 2));
                    if (answer == 0)
                        QCOMPARE(seam.calls.at(2).address.toString(), QString::fromStdString(page));
                    QCOMPARE(box.status->text(), QStringLiteral("Status: New version available!"));
                    // For the list with "<b>x</b>" this also shows that a note appears as typed:
                    // taken as markup, its tags would be missing from the plain text.
                    QCOMPARE(log_of(box), QString::fromStdString("Download Page: " + page +
                                                                 "\nChangeLog:\n\n" + expected_log.str()));
                } else {
                    QCOMPARE(seam.calls.at(1).title, QStringLiteral("Updates"));
                    QCOMPARE(seam.calls.at(1).text, QStringLiteral("You're running the latest version."));
                    QCOMPARE(seam.calls.at(1).icon, bv::gui::modal::icon::information);
                    QCOMPARE(box.status->text(), QStringLiteral("Status: Latest Version"));
                    QCOMPARE(log_of(box), QString::fromStdString(expected_log.str()));
                }
            }
        }
        std::ostringstream two;
        bv::gui::update::write_change_log(two, {bv::core::application::version_1_0_20(), running});
        // The older version goes in first and the newer one comes out on top. Minor numbers are
        // padded to two digits and builds to four, so 2, 5, 2565 reads "2.05 Build 2565".
        QVERIFY(two.str().starts_with("[ Zarnwell 2.05 Build 2565 ]\n"));
        QVERIFY(two.str().find("[ Zarnwell 1.00 Build 0020 ]\n") > two.str().find("2565"));
        std::ostringstream escaped;
        bv::gui::update::write_change_log(escaped, {html});
        QCOMPARE(escaped.str(), std::string("[ Zarnwell 3.00 Build 0001 ]\n<b>x</b>\n\n"));
    }

    void damaged_and_missing_lists_keep_the_last_result_and_nothing_is_kept() {
        // Taken before any check, to be compared at the end with what the folder holds after all
        // the downloads.
        const auto before = bv::testing::files_under(data_folder());
        dialog box;
        // A small limit on the body lets the reply with endless chunks fail by its size instead of
        // running on.
        box.limits.max_body = 4096;
        const std::string fresh = stored_history();
        {
            // One good check comes first, so that the failures below have a status and a log to
            // preserve.
            version_server server(ok(archive({bv::core::application::current_version()})));
            bv::testing::modal_recorder seam;
            seam.answer_box(0).answer_box(0);
            check(box);
        }
        const QString status = box.status->text();
        const QString log = log_of(box);
        QCOMPARE(status, QStringLiteral("Status: Latest Version"));

        // Cutting this four letters into the last "Zarnwell" leaves a complete first entry and a
        // broken second. The whole list must be refused, not judged by the part that could be
        // read.
        const std::string two =
            archive({bv::core::application::current_version(), {"Zarnwell", 3, 0, 0, {"- new"}}});
        const std::string header = "22 serialization::archive 4 0 0 ";
        // Some replies parse badly, such as one giving 900 as the length of an eight-letter name.
        // Others look fine but must still fail: the 404 carries a well-formed list with a newer
        // version, and an empty list says nothing about updates.
        const std::vector<std::optional<http_reply>> replies{
            ok(two.substr(0, two.rfind("Zarnwell") + 4)),
            ok(header + "4000000000 0 0 0 8 Zarnwell 2 5 2565 0 0 0"),
            ok(header + "1 0 0 0 900 Zarnwell 3 0 0 0 0 0"),
            ok("22 serialization::archive 5 0 0 1 0 0 0 8 Zarnwell 3 0 0 0 0 0"),
            ok("<!DOCTYPE html>\n<html><body>Zarnwell</body></html>\n"),
            http_reply{http_response("404 Not Found", archive({{"Zarnwell", 3, 0, 0, {}}}))},
            ok(""),
            ok(archive({})),
            std::nullopt,
            http_reply{bv::test::chunked_response({}).substr(0, 66), http_reply::ending::endless_chunks},
        };
        for (const auto& reply : replies) {
            // Optionals, because each pass needs either a server or a dead address, and whichever
            // is made has to last until the check is over.
            std::optional<version_server> server;
            std::optional<bv::test::loopback_socket> closed;
            std::optional<bv::testing::scoped_env> env;
            if (reply) {
                server.emplace(*reply);
            } else {
                // No reply means no server: the variable names the address of a socket that serves
                // no list. The socket is declared before the variable and so outlives it.
                closed.emplace(false);
                env.emplace("ZARN_WEB_SERVER", closed->url("http", ""));
            }
            bv::testing::modal_recorder seam;
            seam.answer_box(0).answer_box(0);
            check(box);
            // The question and the error, and nothing more: a failed check must not offer a
            // download.
            QCOMPARE(seam.calls.size(), std::size_t{2});
            QCOMPARE(seam.calls[1].title, QStringLiteral("Updates"));
            QCOMPARE(seam.calls[1].text, QStringLiteral("Unable to get updates."));
            QCOMPARE(seam.calls[1].icon, bv::gui::modal::icon::critical);
            // A failure is told in the box alone; status and log go on showing the last successful
            // check.
            QCOMPARE(box.status->text(), status);
            QCOMPARE(log_of(box), log);
        }
        QCOMPARE(bv::testing::files_under(data_folder()), before);
        // The same files could still have changed inside, so the stored history is compared by
        // content too.
        QCOMPARE(stored_history(), fresh);

        // After all the failures a new dialog still judges 3.00 as newer, so no earlier result was
        // remembered. Answering No spares a scripted browser call.
        version_server server(ok(archive({{"Zarnwell", 3, 0, 0, {"- new"}}})));
        dialog again;
        bv::testing::modal_recorder seam;
        seam.answer_box(0).answer_box(1);
        check(again);
        QCOMPARE(again.status->text(), QStringLiteral("Status: New version available!"));
    }

    void a_second_check_judges_its_own_download() {
        // The dialog is older than all three servers, so it has to read the server's address at
        // each check and not when it is constructed.
        dialog box;
        {
            // The newer version is served first on purpose: if anything of it remained, the two
            // later checks would report an update again.
            version_server server(ok(archive({{"Zarnwell", 3, 0, 0, {}}})));
            bv::testing::modal_recorder seam;
            seam.answer_box(0).answer_box(1);
            check(box);
            QCOMPARE(seam.calls.at(1).title, QStringLiteral("Updates available"));
        }
        {
            version_server server(ok(archive({bv::core::application::current_version()})));
            bv::testing::modal_recorder seam;
            seam.answer_box(0).answer_box(0);
            check(box);
            QCOMPARE(seam.calls.at(1).text, QStringLiteral("You're running the latest version."));
        }
        {
            version_server server(ok(""));
            bv::testing::modal_recorder seam;
            seam.answer_box(0).answer_box(0);
            check(box);
            QCOMPARE(seam.calls.at(1).text, QStringLiteral("Unable to get updates."));
        }
    }

    void a_stalled_server_ends_the_check_and_closing_waits_for_the_worker() {
        // Accepts the request and never answers, so a time limit has to end the download.
        version_server server(http_reply{"", http_reply::ending::silence});
        {
            dialog box;
            box.limits.connect_timeout = std::chrono::milliseconds(500);
            box.limits.total_timeout = std::chrono::milliseconds(500);
            bv::testing::modal_recorder seam;
            seam.answer_box(0).answer_box(0);
            check(box);
            QCOMPARE(seam.calls.at(1).text, QStringLiteral("Unable to get updates."));
        }
        // Declared outside the block so that it outlives the dialog and records a box that comes
        // up too late.
        bv::testing::modal_recorder seam;
        {
            auto box = std::make_unique<dialog>();
            // The dialog is destroyed while its download runs, and the short limit bounds how long
            // that can wait for the worker.
            box->limits.total_timeout = std::chrono::milliseconds(500);
            seam.answer_box(0);
            box->checkButton->click();
            QVERIFY(!box->checkButton->isEnabled());
        }
        QTest::qWait(100);
        // The question is the single call: a check cut off by closing must not report a result
        // afterwards.
        QCOMPARE(seam.calls.size(), std::size_t{1});
    }

    // With the default limits the download would wait 30 seconds; the server gives up after ten.
    void closing_during_a_download_from_a_silent_server_returns_at_once() {
        version_server server(http_reply{"", http_reply::ending::silence});
        bv::testing::modal_recorder seam;
        seam.answer_box(0);
        auto box = std::make_unique<dialog>();
        box->show();
        QTest::mouseClick(box->checkButton, Qt::LeftButton);
        QVERIFY(!box->checkButton->isEnabled());
        // Waits until the request has arrived, so that the worker is really waiting for an answer
        // when the dialog closes.
        QTRY_COMPARE(server.paths().size(), std::size_t{1});
        box->reject();
        // Times the destruction alone. Five seconds lies below both the server's ten and the
        // default limit of thirty, so passing means that closing broke off the download rather
        // than outwaiting it.
        const auto start = std::chrono::steady_clock::now();
        box.reset();
        QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
        QTest::qWait(100);
        QCOMPARE(seam.calls.size(), std::size_t{1});
    }
};

QTEST_MAIN(update_dialog_test)
#include "update_dialog_test.moc"

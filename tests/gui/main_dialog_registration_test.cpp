// The main window's real-time registration with the monitoring thread and the real-time worker
// running, as the main routine starts them: a real-time project replicates while the window lives,
// and the window's end leaves no monitor.
#include <QTest>

#include <filesystem>
#include <memory>
#include <mutex>

#include "core/filesystem/monitor.hpp"
#include "gui/main_dialog.hpp"
#include "tests/gui/window_support.hpp"
#include "zidaded/queue.hpp"

namespace {

std::size_t monitors() {
    const auto hold = bv::core::filesystem::monitor_registry.lock_for_change();
    return bv::core::filesystem::monitor_registry.monitors.size();
}

}  // namespace

class main_dialog_registration_test : public QObject {
    Q_OBJECT

    bv::testing::folder_pair mail;

  private slots:
    void initTestCase() {
        bv::testing::store_sample_projects(mail.left().string(), mail.right().string());
        bv::core::filesystem::start_monitoring_thread();
        bv::instant::thread::start();
    }
    void cleanupTestCase() {
        bv::instant::thread::stop();
        bv::core::filesystem::stop_monitoring_thread();
    }

    void a_realtime_project_replicates_while_the_window_lives() {
        QCOMPARE(monitors(), std::size_t(0));
        auto window = std::make_unique<bv::gui::main_dialog>();
        QCOMPARE(monitors(), std::size_t(2));  // Mail's two folders; Data and Photos have no real time
        bv::testing::folder_pair::write(mail.left(), "inbox/new.eml", "made on the left");
        QTRY_VERIFY_WITH_TIMEOUT(bv::testing::read_file(mail.right() / "inbox/new.eml") == "made on the left",
                                 30'000);
        window.reset();
        QCOMPARE(monitors(), std::size_t(0));
    }
};

QTEST_MAIN(main_dialog_registration_test)
#include "main_dialog_registration_test.moc"

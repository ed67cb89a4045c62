// The one application of the process: the run logic uses a test's own application, or makes one of
// its own per run; either way the image cache goes with the application.
#include <QApplication>
#include <QTest>

#include <memory>

#include "gui/application.hpp"
#include "gui/image_cache.hpp"

namespace {

using bv::gui::image_cache;

int argc = 1;
char program[] = "application_test";
char* argv[] = {program, nullptr};

// One run of the logic: answers the application it was given and loads one image.
QApplication* run_once() {
    QApplication* given = nullptr;
    const int result = bv::gui::run_with_application(argc, argv, [&](QApplication& application) {
        given = &application;
        if (QCoreApplication::applicationName() != QStringLiteral("zarn") || image_cache.pixmap(30).isNull())
            return 1;
        return 7;
    });
    return result == 7 ? given : nullptr;
}

}  // namespace

class application_test : public QObject {
    Q_OBJECT

  private slots:
    void runs_on_the_existing_application() {
        int own_argc = 1;
        auto own = std::make_unique<QApplication>(own_argc, argv);
        QCOMPARE(run_once(), own.get());
        const qint64 loaded = image_cache.pixmap(30).cacheKey();
        QCOMPARE(run_once(), own.get());
        QCOMPARE(image_cache.pixmap(30).cacheKey(), loaded);
        QVERIFY(!image_cache.empty());
        own.reset();
        QVERIFY(image_cache.empty());
    }

    void makes_one_of_its_own_for_each_run() {
        QVERIFY(!QCoreApplication::instance());
        for (int run = 0; run < 2; ++run) {
            QVERIFY(image_cache.empty());
            QVERIFY(run_once());
            QVERIFY(!QCoreApplication::instance());
            QVERIFY(image_cache.empty());
        }
    }
};

QTEST_APPLESS_MAIN(application_test)
#include "application_test.moc"

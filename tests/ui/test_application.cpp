// The application's set-up, in a process of its own: it has to run before anything else in the
// process reads the font configuration, as it does in the program.
#include "ui/application.h"
#include "ui/form1.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A family no system has, which the user's own file sends to a face every test system has.
constexpr auto AliasedFamily = "Tarvosel Alias Face";
constexpr auto AliasTarget = "Liberation Mono";

} // namespace

class TestApplication : public QObject {
    Q_OBJECT

public:
    explicit TestApplication(QFont platformFont)
        : platformFont_(std::move(platformFont)) {}

private slots:
    void usersFontConfigurationCounts();
    void fontConfigurationIsReadOnce();
    void windowLooksAsWithThePlatformFont();

private:
    QFont platformFont_;
};

void TestApplication::usersFontConfigurationCounts() {
    if (!QFontDatabase::hasFamily(QString::fromLatin1(AliasTarget))) {
        QSKIP("Liberation Mono is not installed");
    }
    QFont font(QString::fromLatin1(AliasedFamily));
    QCOMPARE(QFontInfo(font).family(), QString::fromLatin1(AliasTarget));
}

// The configuration the toolkit works with is the one the set-up made: the files in use, and
// none of the unused templates that fontconfig's own start would also have parsed.
void TestApplication::fontConfigurationIsReadOnce() {
    FcConfig* config = FcConfigGetCurrent();
    FcConfigFileInfoIter files;
    FcConfigFileInfoIterInit(config, &files);
    int enabled = 0;
    do {
        FcChar8* name = nullptr;
        FcChar8* description = nullptr;
        FcBool used = FcFalse;
        if (!FcConfigFileInfoIterGet(config, &files, &name, &description, &used)) {
            break;
        }
        QVERIFY2(used, reinterpret_cast<const char*>(name));
        enabled += used;
        FcStrFree(name);
        FcStrFree(description);
    } while (FcConfigFileInfoIterNext(config, &files));
    QVERIFY(enabled > 0);
}

// The window is built under its own face for speed; afterwards dialogs have the platform's font
// again, and the window is the very one a build under the platform's font gives.
void TestApplication::windowLooksAsWithThePlatformFont() {
    auto first = std::make_unique<tarvosel::Form1>();
    QVERIFY(QApplication::font() != platformFont_);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::font(), platformFont_);
    const QImage built = first->grab().toImage();
    first.reset();

    tarvosel::Form1 second;
    QCOMPARE(built, second.grab().toImage());
}

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    if (!home.isValid() || !QDir(home.path()).mkpath(u"fontconfig"_s)) {
        std::fputs("cannot make a configuration folder\n", stderr);
        return 1;
    }
    QFile file(home.filePath(u"fontconfig/fonts.conf"_s));
    if (!file.open(QIODevice::WriteOnly)) {
        return 1;
    }
    file.write(QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                          "<fontconfig><alias binding=\"strong\"><family>") +
               AliasedFamily + "</family><prefer><family>" + AliasTarget +
               "</family></prefer></alias></fontconfig>\n");
    file.close();
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());

    tarvosel::StartReadingFontConfiguration();
    QApplication app(argc, argv);
    const QFont platformFont = QApplication::font();
    tarvosel::SetUpApplication();
    TestApplication test(platformFont);
    return QTest::qExec(&test, argc, argv);
}

#include "test_application.moc"

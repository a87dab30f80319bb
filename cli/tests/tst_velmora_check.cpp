#include "cli/command_line.h"
#include "testsupport/http_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Velmora::TestSupport::HttpServer;

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class VelmoraCheckTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void escapesRows_data();
    void escapesRows();
    void badUsage_data();
    void badUsage();
    void printsExactlyTheDeadTags();
    void noDeadLinkExitsZero();
    void jsonReportsEveryAnchor();
    void unreadableFileExitsTwo();
    void saveWritesTheCleanedCopy();

private:
    Outcome run(const QStringList &arguments);
    QString writeFile(const QByteArray &bytes, const QString &name = u"page.html"_s);

    QTemporaryDir m_dir;
    std::unique_ptr<HttpServer> m_server;
};

void VelmoraCheckTest::init()
{
    m_server = std::make_unique<HttpServer>();
    QVERIFY(m_server->listen());
    m_server->setRoute(u"/alive"_s, HttpServer::Response::page("<p>fine</p>"));
    m_server->setRoute(u"/dead"_s, HttpServer::Response::page("The requested file does not exist"));
    m_server->setRoute(u"/empty"_s, HttpServer::Response::page(""));
}

Outcome VelmoraCheckTest::run(const QStringList &arguments)
{
    // The server answers from this process's event loop, so the checker runs alongside it.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"config"_s));
    process.setProcessEnvironment(environment);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(VELMORA_BUILD_PROGRAM_DIR) + u"/velmora-check"_s, arguments);
    if (!finished.wait(30000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString VelmoraCheckTest::writeFile(const QByteArray &bytes, const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qWarning("cannot write %s", qPrintable(path));
    }
    return path;
}

void VelmoraCheckTest::escapesRows_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << u"<a href=\"http://x/\">"_s << u"<a href=\"http://x/\">"_s;
    QTest::newRow("backslash") << u"<a href=\"http://x/\\y\">"_s
                               << u"<a href=\"http://x/\\\\y\">"_s;
    QTest::newRow("line ends and tab")
        << u"<a href=\r\n\t\"http://x/\">"_s << u"<a href=\\r\\n\\t\"http://x/\">"_s;
}

void VelmoraCheckTest::escapesRows()
{
    QFETCH(QString, row);
    QFETCH(QString, line);
    QCOMPARE(Velmora::Cli::escapeRow(row), line);
}

void VelmoraCheckTest::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no file") << QStringList{};
    QTest::newRow("unknown option") << QStringList{u"--fast"_s, u"x.html"_s};
    QTest::newRow("time-out not a number") << QStringList{u"--timeout"_s, u"soon"_s, u"x.html"_s};
    QTest::newRow("time-out zero") << QStringList{u"--timeout"_s, u"0"_s, u"x.html"_s};
    QTest::newRow("jobs out of range") << QStringList{u"--jobs"_s, u"65"_s, u"x.html"_s};
    QTest::newRow("two files") << QStringList{u"a.html"_s, u"b.html"_s};
    QTest::newRow("missing value") << QStringList{u"x.html"_s, u"--save"_s};
}

void VelmoraCheckTest::badUsage()
{
    QFETCH(QStringList, arguments);
    const Outcome outcome = run(arguments);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY(outcome.err.startsWith(u"velmora-check: "_s));
    QVERIFY(outcome.err.contains(u"Usage:"_s));
}

void VelmoraCheckTest::printsExactlyTheDeadTags()
{
    const QByteArray dead =
        "<a href=\"" + m_server->urlFor(u"/dead"_s).toUtf8() + "\" title=\"a\\b\">";
    const QByteArray empty = "<A HREF=\"" + m_server->urlFor(u"/empty"_s).toUtf8() + "\">";
    const QString path =
        writeFile(dead + "x</a><a href=\"" + m_server->urlFor(u"/alive"_s).toUtf8() +
                  "\">y</a><a href=\"rel.html\">" + empty + "</A>");
    const Outcome outcome = run({u"--jobs"_s, u"4"_s, path});
    QCOMPARE(outcome.exitCode, 1);
    const QString expected =
        Velmora::Cli::escapeRow(QString::fromUtf8(dead)) + u'\n' + QString::fromUtf8(empty) + u'\n';
    QCOMPARE(outcome.out, expected);
}

void VelmoraCheckTest::noDeadLinkExitsZero()
{
    const QString path = writeFile("<a href=\"" + m_server->urlFor(u"/alive"_s).toUtf8() + "\">");
    const Outcome outcome = run({path});
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.out, QString());
}

void VelmoraCheckTest::jsonReportsEveryAnchor()
{
    const QString path = writeFile("<a href=\"" + m_server->urlFor(u"/dead"_s).toUtf8() +
                                   "\"><a href=\"" + m_server->urlFor(u"/alive"_s).toUtf8() +
                                   "\"><a href=\"rel.html\"><a href=\"http://x.example/i.gif\">");
    const Outcome outcome = run({u"--json"_s, path});
    QCOMPARE(outcome.exitCode, 1);
    const QStringList lines = outcome.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    const auto object = [&lines](int i) {
        return QJsonDocument::fromJson(lines[i].toUtf8()).object();
    };
    QCOMPARE(object(0)[u"dead"_s].toBool(), true);
    QCOMPARE(object(0)[u"reason"_s].toString(), u"phrase 9"_s);
    QCOMPARE(object(0)[u"url"_s].toString(), m_server->urlFor(u"/dead"_s));
    QCOMPARE(object(1)[u"dead"_s].toBool(), false);
    QCOMPARE(object(1)[u"reason"_s].toString(), u"alive"_s);
    QVERIFY(object(2)[u"url"_s].isNull());
    QCOMPARE(object(2)[u"reason"_s].toString(), u"skipped: no http://"_s);
    QCOMPARE(object(3)[u"reason"_s].toString(), u"skipped: .gif"_s);
    QCOMPARE(object(3)[u"tag"_s].toString(), u"<a href=\"http://x.example/i.gif\">"_s);
}

void VelmoraCheckTest::unreadableFileExitsTwo()
{
    const QString missing = m_dir.filePath(u"missing.html"_s);
    const Outcome outcome = run({missing});
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY(outcome.err.contains(missing));
    QCOMPARE(outcome.out, QString());
}

void VelmoraCheckTest::saveWritesTheCleanedCopy()
{
    const QByteArray dead = "<a href=\"" + m_server->urlFor(u"/dead"_s).toUtf8() + "\">";
    const QByteArray before = "\x82\xa0<p>";                 // Shift_JIS, kept byte for byte
    const QByteArray after = "\x82\xa2</a>\r\n<!-- end -->"; // the link text and closing tag stay
    const QString path = writeFile(before + dead + after);
    const QString out = m_dir.filePath(u"clean"_s); // no name rule on the command line
    const Outcome outcome = run({u"--save"_s, out, path});
    QCOMPARE(outcome.exitCode, 1);
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), before + after);
}

QTEST_GUILESS_MAIN(VelmoraCheckTest)
#include "tst_velmora_check.moc"

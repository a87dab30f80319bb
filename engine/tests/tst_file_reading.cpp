/*
 * Checks which files the engine agrees to read, and that a refusal comes before a read that could
 * block or never end. A temporary folder is filled once with a page, an empty file, a FIFO, links
 * and a socket, and data rows then run reading by path, reading from a descriptor and comparing
 * with bytes in memory. The last test goes through the document's load() to see the same refusals
 * as messages. Failures are judged by their kind, and where it matters by what the caller's buffer
 * or document still holds.
 */
#include "engine/file_reading.h"
#include "engine/html_document.h"

#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora::Engine;
using Kind = ReadFailure::Kind;

// Lets the enum be the type of a test data column, which QTest stores and fetches by its meta
// type.
Q_DECLARE_METATYPE(ReadFailure::Kind)
Q_DECLARE_METATYPE(FileComparison)

namespace {

// Both ends of a pipe, closed on destruction.
struct Pipe {
    // -1 means not open. If pipe() fails, both ends keep it and the destructor closes nothing.
    int read = -1;
    int write = -1;
    Pipe()
    {
        int ends[2];
        if (::pipe(ends) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe()
    {
        closeWrite();
        if (read >= 0) {
            ::close(read);
        }
    }
    // A reader meets the end of the data only when no write end is open. Resetting to -1 keeps the
    // destructor from closing the number a second time, when it may already belong to another
    // file.
    void closeWrite()
    {
        if (write >= 0) {
            ::close(write);
            write = -1;
        }
    }
};

} // namespace

class FileReadingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
    void sizeLimit_data();
    void sizeLimit();
    void streams_data();
    void streams();
    void comparesWithoutASecondCopy_data();
    void comparesWithoutASecondCopy();
    void windowOpenRefusesWhatItCannotRead();

private:
    // Takes relative names only, since QTemporaryDir refuses absolute ones. Tests that also use
    // paths such as /dev/zero must pass those on themselves.
    QString pathOf(const QString &name) const { return m_dir.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
    // Declared after the folder and so destroyed before it: the server is closed while the folder
    // with its socket file still exists.
    QLocalServer m_socket;
};

void FileReadingTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    writeFile(u"page.html"_s, "<a href=\"http://x/\">");
    writeFile(u"empty.html"_s, {});
    // Creates the FIFO without opening it. No test here ever opens a writer, so code that opened
    // it for reading in the ordinary way would hang the run.
    QCOMPARE(::mkfifo(QFile::encodeName(pathOf(u"fifo"_s)).constData(), 0600), 0);
    QVERIFY(QFile::link(pathOf(u"page.html"_s), pathOf(u"link.html"_s)));
    QVERIFY(QFile::link(pathOf(u"fifo"_s), pathOf(u"link-to-fifo"_s)));
    // Listening on a full path leaves a socket file in the folder, which the socket row then tries
    // to read.
    QVERIFY(m_socket.listen(pathOf(u"socket"_s)));
}

// Opening for writing only empties an existing file, so rows can use the same name again. The
// bytes are on disk for the reader once the file object goes out of scope.
void FileReadingTest::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(pathOf(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void FileReadingTest::readsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("path"); // in the test folder unless absolute
    QTest::addColumn<bool>("read");
    QTest::addColumn<ReadFailure::Kind>("kind");
    QTest::addColumn<int>("systemError");
    // Where the read succeeds, kind and systemError are fillers that the test does not look at.
    QTest::newRow("regular file") << u"page.html"_s << true << Kind::System << 0;
    QTest::newRow("empty file") << u"empty.html"_s << true << Kind::System << 0;
    QTest::newRow("link to a regular file") << u"link.html"_s << true << Kind::System << 0;
    QTest::newRow("no name") << QString() << false << Kind::NoName << 0;
    QTest::newRow("missing") << u"missing.html"_s << false << Kind::System << ENOENT;
    QTest::newRow("folder") << u"."_s << false << Kind::Folder << 0;
    // Opening a FIFO for reading would wait for a writer for ever.
    QTest::newRow("FIFO") << u"fifo"_s << false << Kind::NotRegularFile << 0;
    // Links are judged by what they lead to: the one to a page is read, the one to a FIFO is
    // refused.
    QTest::newRow("link to a FIFO") << u"link-to-fifo"_s << false << Kind::NotRegularFile << 0;
    QTest::newRow("socket") << u"socket"_s << false << Kind::NotRegularFile << 0;
    // Reading /dev/zero would never end.
    QTest::newRow("endless device") << u"/dev/zero"_s << false << Kind::NotRegularFile << 0;
    QTest::newRow("standard input") << u"/dev/stdin"_s << false << Kind::NotRegularFile << 0;
}

void FileReadingTest::readsOnlyRegularFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, read);
    QFETCH(ReadFailure::Kind, kind);
    QFETCH(int, systemError);
    if (path == u"/dev/stdin") {
        // Standard input is a pipe here, as it is in `cat page.html | velmora-check /dev/stdin`.
        Pipe pipe;
        // Keeps the real standard input so that it can be put back. The pipe's write end stays
        // open with nothing written, so an attempt to read from it would block.
        const int saved = ::dup(STDIN_FILENO);
        ::dup2(pipe.read, STDIN_FILENO);
        QByteArray contents;
        ReadFailure failure;
        const bool done = readWholeFile(path, contents, failure);
        ::dup2(saved, STDIN_FILENO);
        ::close(saved);
        // The checks come after standard input is restored, because a failing QVERIFY returns at
        // once and would leave the pipe in its place for the rest of the run.
        QVERIFY(!done);
        QCOMPARE(failure.kind, kind);
        return;
    }
    // An empty name is passed on as it is. pathOf() would turn it into the folder's own path, and
    // the row would test a folder instead of a missing name.
    const QString full = path.startsWith(u'/') || path.isEmpty() ? path : pathOf(path);
    // A refused read must leave the caller's buffer alone, so it starts with a value that can be
    // recognised afterwards.
    QByteArray contents = "untouched";
    ReadFailure failure;
    QCOMPARE(readWholeFile(full, contents, failure), read);
    if (read) {
        QFile file(full);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(contents, file.readAll());
        return;
    }
    QCOMPARE(contents, QByteArray("untouched"));
    QCOMPARE(failure.kind, kind);
    QCOMPARE(failure.systemError, systemError);
    if (kind == Kind::System) {
        QVERIFY(!failure.systemText.isEmpty());
    }
}

// The limit is inclusive: 10 bytes pass a limit of 10 and fail a limit of 9.
void FileReadingTest::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("read");
    QTest::newRow("one byte over") << qint64(10) << qint64(9) << false;
    QTest::newRow("at the limit") << qint64(10) << qint64(10) << true;
    QTest::newRow("one byte under") << qint64(10) << qint64(11) << true;
    // A sparse file: were it read before its size is looked at, this would take 3 GiB.
    QTest::newRow("3 GiB against the default") << (qint64(3) << 30) << DefaultMaxFileBytes << false;
}

void FileReadingTest::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    QFETCH(bool, read);
    const QString path = pathOf(u"sized.html"_s);
    {
        // The inner block closes the file before it is read. resize() sets the length without
        // writing data, which keeps the 3 GiB row quick and small on disk.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.resize(size));
    }
    QByteArray contents;
    ReadFailure failure;
    QCOMPARE(readWholeFile(path, contents, failure, limit), read);
    if (read) {
        QCOMPARE(contents.size(), size);
    } else {
        QCOMPARE(failure.kind, Kind::TooLarge);
        QCOMPARE(failure.limit, limit);
    }
    // Removes the file by hand, so that the large one does not stay until the folder goes at the
    // end.
    QFile::remove(path);
}

// The source text has 300 bytes, so limits of 300 and 299 lie on either side of it. A pipe has no
// size to ask for beforehand, which means its limit has to act during the reading.
void FileReadingTest::streams_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("read");
    QTest::addColumn<ReadFailure::Kind>("kind");
    QTest::newRow("pipe") << u"pipe"_s << qint64(1000) << true << Kind::System;
    QTest::newRow("pipe at the limit") << u"pipe"_s << qint64(300) << true << Kind::System;
    QTest::newRow("pipe over the limit") << u"pipe"_s << qint64(299) << false << Kind::TooLarge;
    QTest::newRow("regular file") << u"file"_s << qint64(1000) << true << Kind::System;
    QTest::newRow("regular file over the limit")
        << u"file"_s << qint64(10) << false << Kind::TooLarge;
    QTest::newRow("endless device")
        << u"/dev/zero"_s << qint64(1000) << false << Kind::NotRegularFile;
    QTest::newRow("folder") << u"folder"_s << qint64(1000) << false << Kind::Folder;
}

void FileReadingTest::streams()
{
    QFETCH(QString, source);
    QFETCH(qint64, limit);
    QFETCH(bool, read);
    QFETCH(ReadFailure::Kind, kind);
    const QByteArray text = QByteArray(100, 'a') + QByteArray(100, 'b') + QByteArray(100, 'c');
    Pipe pipe;
    int fd = -1;
    if (source == u"pipe") {
        // 300 bytes fit into the pipe's buffer, so this write returns although nobody is reading
        // yet.
        QCOMPARE(::write(pipe.write, text.constData(), size_t(text.size())), text.size());
        // Without this the stream would have no end, and reading it would wait for ever.
        pipe.closeWrite();
        // A duplicate, because the test closes fd itself while the Pipe closes its own read end.
        fd = ::dup(pipe.read);
    } else if (source == u"file") {
        writeFile(u"stream.html"_s, text);
        fd = ::open(QFile::encodeName(pathOf(u"stream.html"_s)).constData(), O_RDONLY);
    } else if (source == u"folder") {
        fd = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    } else {
        fd = ::open(QFile::encodeName(source).constData(), O_RDONLY);
    }
    QVERIFY(fd >= 0);
    QByteArray contents;
    ReadFailure failure;
    const bool done = readWholeStream(fd, contents, failure, limit);
    ::close(fd);
    QCOMPARE(done, read);
    if (read) {
        QCOMPARE(contents, text);
    } else {
        QCOMPARE(failure.kind, kind);
    }
}

void FileReadingTest::comparesWithoutASecondCopy_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QByteArray>("checked");
    QTest::addColumn<FileComparison>("comparison");
    // 3 MiB and 7 bytes, so a comparison that goes block by block ends in a partial block. The
    // changed last byte lies in that remainder.
    const QByteArray large(3 * 1024 * 1024 + 7, 'z');
    QByteArray largeChangedAtTheEnd = large;
    largeChangedAtTheEnd[large.size() - 1] = 'y';
    QTest::newRow("same") << QByteArray("<p>x</p>") << QByteArray("<p>x</p>")
                          << FileComparison::Same;
    QTest::newRow("same size, other bytes")
        << QByteArray("<p>y</p>") << QByteArray("<p>x</p>") << FileComparison::Different;
    // The checked bytes are a true beginning of the file here, so comparing only as far as they
    // reach would wrongly find the two equal.
    QTest::newRow("longer") << QByteArray("<p>x</p>!") << QByteArray("<p>x</p>")
                            << FileComparison::Different;
    QTest::newRow("shorter") << QByteArray("<p>x") << QByteArray("<p>x</p>")
                             << FileComparison::Different;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << FileComparison::Same;
    QTest::newRow("large, same") << large << large << FileComparison::Same;
    QTest::newRow("large, last byte differs")
        << largeChangedAtTheEnd << large << FileComparison::Different;
}

void FileReadingTest::comparesWithoutASecondCopy()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, checked);
    QFETCH(FileComparison, comparison);
    writeFile(u"compared.html"_s, onDisk);
    ReadFailure failure;
    QCOMPARE(compareFile(pathOf(u"compared.html"_s), checked, failure), comparison);
}

void FileReadingTest::windowOpenRefusesWhatItCannotRead()
{
    HtmlDocument document;
    // A successful load comes first, so the last two checks can show that the refused loads left
    // its path and text in place.
    QVERIFY(document.load(pathOf(u"page.html"_s)));
    QString reason;
    QVERIFY(!document.load(pathOf(u"fifo"_s), &reason));
    QCOMPARE(reason, u"通常のファイルではありません（パイプ、デバイスまたはソケットです）。"_s);
    QVERIFY(!document.load(u"/dev/zero"_s, &reason));
    QVERIFY(!document.load(pathOf(u"."_s), &reason));
    QCOMPARE(reason, u"フォルダです。"_s);
    QVERIFY(!document.load(QString(), &reason));
    QCOMPARE(reason, u"ファイル名がありません。"_s);
    QCOMPARE(document.path(), pathOf(u"page.html"_s));
    QCOMPARE(document.html.text(), u"<a href=\"http://x/\">"_s);
}

QTEST_GUILESS_MAIN(FileReadingTest)
#include "tst_file_reading.moc"

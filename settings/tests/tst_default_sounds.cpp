/*
 * Tests the shipped wave files and the Qt player that plays them. readWave turns a file into a
 * Wave, and the tests of format, difference and pitch work on its samples without any audio code.
 * The remaining tests load files through Qt Multimedia, which works in the background, so they
 * poll the status with a time limit. The files are taken from the build's program folder and must
 * be there before the tests run.
 */
#include "settings/qt_sound_player.h"

#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <numbers>

using namespace Qt::Literals::StringLiterals;
using Velmora::Settings::QtSoundPlayer;

namespace {

// The build has to define VELMORA_BUILD_PROGRAM_DIR as a string literal.
QString shipped(const QString &name)
{
    return QStringLiteral(VELMORA_BUILD_PROGRAM_DIR) + u'/' + name;
}

// The fields of the "fmt " chunk and the sound data. Samples are always read as signed 16-bit
// values, whatever bits says, so a test has to check bits itself.
struct Wave {
    quint16 format = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    quint16 bits = 0;
    QList<qint16> samples;
};

// The caller makes sure that four bytes exist from `at` on. The position need not be aligned, and
// the result is the same on any host byte order.
quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// Reads a RIFF wave file chunk by chunk; fails the test on any structural fault.
void readWave(const QString &path, Wave &wave)
{
    QFile file(path);
    // A failed check returns from this helper only; the calling test runs on unless it asks
    // currentTestFailed.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    // 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data header make 44, so a larger
    // file has room for sound.
    QVERIFY(bytes.size() > 44);
    QCOMPARE(bytes.first(4), "RIFF");
    // The RIFF size leaves out its own 8-byte header: a file of 1000 bytes stores 992.
    QCOMPARE(qsizetype(u32(bytes, 4)), bytes.size() - 8);
    QCOMPARE(bytes.mid(8, 4), "WAVE");
    bool sawFormat = false;
    bool sawData = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = u32(bytes, at + 4);
        // Checked before the contents are touched, since the reads below do no bounds checks of
        // their own.
        QVERIFY2(at + 8 + size <= bytes.size(), id.constData());
        if (id == "fmt ") {
            // The last field read is bits, at bytes 14 and 15 of the chunk's contents.
            QVERIFY(size >= 16);
            wave.format = u16(bytes, at + 8);
            wave.channels = u16(bytes, at + 10);
            wave.sampleRate = u32(bytes, at + 12);
            wave.byteRate = u32(bytes, at + 16);
            wave.blockAlign = u16(bytes, at + 20);
            wave.bits = u16(bytes, at + 22);
            sawFormat = true;
        } else if (id == "data") {
            QVERIFY(sawFormat);
            // With an odd size the last two-byte read would run past the chunk.
            QCOMPARE(size % 2, 0);
            for (qsizetype i = 0; i < size; i += 2) {
                wave.samples.append(qint16(u16(bytes, at + 8 + i)));
            }
            sawData = true;
        }
        // Chunks are padded to an even length: one of size 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size % 2);
    }
    // Fails on leftover bytes too few for a chunk header and on a missing final pad byte.
    QCOMPARE(at, bytes.size());
    QVERIFY(sawFormat);
    QVERIFY(sawData);
}

// Energy of one frequency in a stretch of the sound (Goertzel).
double energyAt(const Wave &wave, double frequency, double from, double to)
{
    const qsizetype first = qsizetype(from * wave.sampleRate);
    // The times are in seconds; the end is capped at the last sample, so a stretch may reach past
    // the sound.
    const qsizetype last = std::min(qsizetype(to * wave.sampleRate), wave.samples.size());
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / wave.sampleRate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (qsizetype i = first; i < last; ++i) {
        const double current = wave.samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // Squared magnitude, not divided by the number of samples, so only results for the same
    // stretch can be compared.
    return previous * previous + beforePrevious * beforePrevious -
           coefficient * previous * beforePrevious;
}

// The strongest of the notes the chimes are made of, in a stretch of the sound.
double strongestNote(const Wave &wave, double from, double to)
{
    double best = 0.0;
    // Below the energy of silence, so the first note is taken even when all samples are zero; on a
    // tie the lower note stays.
    double bestEnergy = -1.0;
    for (double note : {523.25, 783.99, 1046.50, 1318.51, 1760.00}) {
        const double energy = energyAt(wave, note, from, to);
        if (energy > bestEnergy) {
            bestEnergy = energy;
            best = note;
        }
    }
    return best;
}

} // namespace

class DefaultSoundsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shippedFilesArePcmWaves_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"htmls.wav", "htmlf.wav", "links.wav", "linkf.wav"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void shippedFilesArePcmWaves()
    {
        QFETCH(QString, name);
        Wave wave;
        readWave(shipped(name), wave);
        // Without this, a file that failed to parse would go on to the checks below with an
        // incomplete Wave.
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(wave.format, 1); // PCM
        QCOMPARE(wave.channels, 1);
        QCOMPARE(wave.sampleRate, 44100u);
        QCOMPARE(wave.bits, 16);
        QCOMPARE(wave.blockAlign, 2);
        // 44100 samples a second of 2 bytes each.
        QCOMPARE(wave.byteRate, 88200u);

        const double seconds = double(wave.samples.size()) / wave.sampleRate;
        // At 44100 Hz this allows 13230 to 35280 samples.
        QVERIFY2(seconds >= 0.3 && seconds <= 0.8, qPrintable(QString::number(seconds)));
        int peak = 0;
        for (qint16 sample : std::as_const(wave.samples)) {
            // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
            peak = std::max(peak, std::abs(int(sample)));
        }
        // The upper bound rules out samples at full scale, where a clipped sound would sit.
        QVERIFY2(peak > 8000 && peak < 32767, qPrintable(QString::number(peak)));
        // Begins and ends in silence, so neither edge clicks.
        QVERIFY(std::abs(wave.samples.first()) < 100);
        QVERIFY(std::abs(wave.samples.last()) < 100);
    }

    void eachCueSoundsDifferent()
    {
        QList<QList<qint16>> sounds;
        for (const char *name : {"htmls.wav", "htmlf.wav", "links.wav", "linkf.wav"}) {
            Wave wave;
            readWave(shipped(QString::fromLatin1(name)), wave);
            // Each file is compared with all earlier ones, which covers every pair; only an exact
            // copy fails.
            QVERIFY(!sounds.contains(wave.samples));
            sounds.append(wave.samples);
        }
    }

    void startCuesRiseFinishCuesFall_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("rising");
        QTest::newRow("htmls.wav") << u"htmls.wav"_s << true;
        QTest::newRow("htmlf.wav") << u"htmlf.wav"_s << false;
        QTest::newRow("links.wav") << u"links.wav"_s << true;
        QTest::newRow("linkf.wav") << u"linkf.wav"_s << false;
    }

    void startCuesRiseFinishCuesFall()
    {
        QFETCH(QString, name);
        QFETCH(bool, rising);
        Wave wave;
        readWave(shipped(name), wave);
        const double length = double(wave.samples.size()) / wave.sampleRate;
        // The first 90 ms stand for the opening note and the second half for the closing one.
        // 523.25 followed by 783.99 counts as rising; the same note twice fails in either
        // direction.
        const double early = strongestNote(wave, 0.0, 0.09);
        const double late = strongestNote(wave, length / 2, length);
        QVERIFY2(rising ? late > early : late < early,
                 qPrintable(u"%1 Hz then %2 Hz"_s.arg(early).arg(late)));
    }

    // Qt Test finds a test's rows by the _data name, so this passes on the same four files.
    void qtMultimediaLoadsThem_data() { shippedFilesArePcmWaves_data(); }

    void qtMultimediaLoadsThem()
    {
        QFETCH(QString, name);
        QSoundEffect effect;
        effect.setSource(QUrl::fromLocalFile(shipped(name)));
        QTRY_COMPARE_WITH_TIMEOUT(effect.status(), QSoundEffect::Ready, 10000);
    }

    void playerHoldsThePlayedFile()
    {
        QtSoundPlayer player;
        player.setUp();
        player.play(shipped(u"htmls.wav"_s));
        // play sets the source before it returns, so this needs no waiting, unlike the status.
        QCOMPARE(player.openFile(), shipped(u"htmls.wav"_s));
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), QSoundEffect::Ready, 10000);
        // Every play starts by closing what the player held.
        player.play(shipped(u"linkf.wav"_s));
        QCOMPARE(player.openFile(), shipped(u"linkf.wav"_s));
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), QSoundEffect::Ready, 10000);
        player.close();
        QCOMPARE(player.openFile(), QString());
    }

    void playerStaysSilentOnWhatItCannotPlay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        QTest::newRow("never stored") << u"not"_s;
        QTest::newRow("missing file") << shipped(u"no-such-sound.wav"_s);
        // This path exists but is not a file, which is a different case from the missing one.
        QTest::newRow("a folder") << QStringLiteral(VELMORA_BUILD_PROGRAM_DIR);
    }

    void playerStaysSilentOnWhatItCannotPlay()
    {
        QFETCH(QString, path);
        QtSoundPlayer player;
        player.setUp();
        // A good file is loaded first, so the empty result below shows that play let go of it, not
        // merely that the player was new.
        player.play(shipped(u"htmls.wav"_s));
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), QSoundEffect::Ready, 10000);
        player.play(path);
        QCOMPARE(player.openFile(), QString());
        QCOMPARE(player.status(), QSoundEffect::Null);
    }

    void playerStaysSilentOnAFileThatIsNoWave()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile file(folder.filePath(u"text.wav"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is not a wave file\n");
        // Closing flushes the text to disk before the player reads the file.
        file.close();

        QtSoundPlayer player;
        player.setUp();
        player.play(file.fileName());
        // The file exists, so play hands it to the effect and the failure shows only once decoding
        // is tried.
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), QSoundEffect::Error, 10000);
        player.play(shipped(u"links.wav"_s)); // and goes on playing the next one
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), QSoundEffect::Ready, 10000);
    }
};

// Supplies main with the application object whose event loop the background loading relies on.
QTEST_MAIN(DefaultSoundsTest)
#include "tst_default_sounds.moc"

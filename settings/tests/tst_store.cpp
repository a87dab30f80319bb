/*
 * Checks how program state is read from and written to the settings store, including values and
 * files that are damaged or out of reach. Most tests write a key, load a fresh ProgramState
 * through loaded() and compare the fields, so a value makes the whole trip through the file.
 * Missing keys give defaults, unreadable ones give a fixed fallback, and failed writes report
 * false. Some tests replace the store file or move its folder; init() and cleanup() therefore
 * restore the path first and then remove whatever lies there.
 */
#include "settings/program_state.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace Velmora::Settings;
using Velmora::Engine::RunCue;

class StoreTest final : public QObject {
    Q_OBJECT

private:
    // Asks a new QSettings each time, because setPath() affects just the objects created after it.
    // The result follows the path that is in force at the call.
    static QString storeFile() { return QSettings(u"Velmora"_s, u"Velmora"_s).fileName(); }
    static void writeRaw(const QByteArray &bytes)
    {
        // Opening a file for writing does not create its folders, and after init() the store
        // folder may not exist.
        QDir().mkpath(QFileInfo(storeFile()).path());
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Loads into a state whose numbers start at -99. A field that the load skips keeps -99 and
    // fails the comparison, where a default of 1 or 16 could hide the omission.
    static ProgramState loaded()
    {
        ProgramState state;
        state.showTips = -99;
        state.parallelFetches = -99;
        loadProgramState(state);
        return state;
    }
    static void removeStore()
    {
        const QFileInfo info(storeFile());
        // One test puts a folder in the place of the store file, and QFile::remove() does not
        // delete folders. If nothing is there, the failed removal has no effect.
        if (info.isDir()) {
            QDir(info.filePath()).removeRecursively();
        } else {
            QFile::remove(info.filePath());
        }
    }

    // The config folder of the test area, which init() and cleanup() go back to after a test has
    // moved the store.
    QString m_defaultConfigPath;
    // Holds the unwritable places for storeThatCannotBeWritten() and is deleted together with the
    // test object.
    QTemporaryDir m_scratch;

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode must be on before the location is asked for, or the remembered path would be
        // the user's real config folder.
        QStandardPaths::setTestModeEnabled(true);
        m_defaultConfigPath =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(m_scratch.isValid());
    }

    void init()
    {
        // The path is set for the whole process and must be restored before removeStore(), which
        // deletes at the path then in force.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_defaultConfigPath);
        removeStore();
        QSettings store(u"Velmora"_s, u"Velmora"_s);
        // QSettings may still hold values of the removed file in memory, so they are cleared too.
        store.clear();
        store.sync();
    }

    void cleanup()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_defaultConfigPath);
        removeStore();
    }

    void storeLivesInTheTestArea()
    {
        // Guards the other tests: they delete and overwrite this file, which must not be the
        // user's own.
        QVERIFY2(storeFile().startsWith(m_defaultConfigPath), qPrintable(storeFile()));
        QVERIFY(storeFile().endsWith(u"Velmora/Velmora.conf"_s));
    }

    void emptyStoreGivesTheDefaults()
    {
        const ProgramState state = loaded();
        QCOMPARE(state.showTips, 1);
        // "not" marks a sound that was never stored; loading alone does not turn it into a path.
        QCOMPARE(state.sounds, (SoundSlots{u"not"_s, u"not"_s, u"not"_s, u"not"_s}));
        QCOMPARE(state.parallelFetches, 16);
        QVERIFY(!QFile::exists(storeFile())); // reading writes nothing
    }

    void showTipsFromTheStore_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint32>("expected");
        // Numbers are taken as they are, without limits, so 2 and -1 come through. Text that is
        // not a whole number of 32 bits gives 0, which differs from the 1 of a missing key.
        QTest::newRow("1") << u"1"_s << 1;
        QTest::newRow("0") << u"0"_s << 0;
        QTest::newRow("2") << u"2"_s << 2;
        QTest::newRow("-1") << u"-1"_s << -1;
        QTest::newRow("letters") << u"abc"_s << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("beyond 32 bits") << u"99999999999"_s << 0;
        QTest::newRow("fraction") << u"1.0"_s << 0;
    }

    void showTipsFromTheStore()
    {
        QFETCH(QString, stored);
        QFETCH(qint32, expected);
        QVERIFY(writeSetting(u"Options"_s, u"Show Tips at Startup"_s, stored));
        QCOMPARE(loaded().showTips, expected);
    }

    void eachSoundKeyFillsItsOwnSlot()
    {
        // Texts that a settings file must quote or escape come back unchanged.
        const SoundSlots stored{u"/home/利用者/音/開始.wav"_s, u"C:\\Sounds\\a, b.wav"_s,
                                u"/tmp/\"quoted\" = 100%.wav"_s, u"/tmp/[sound]/;x#y.wav"_s};
        // The four texts differ, so two swapped keys would be noticed.
        for (RunCue cue :
             {RunCue::HtmlStart, RunCue::HtmlFinish, RunCue::LinkStart, RunCue::LinkFinish}) {
            QVERIFY(writeSetting(u"sound"_s, cueKey(cue), stored[cue]));
        }
        QCOMPARE(loaded().sounds, stored);
    }

    void storedEmptySoundStaysEmpty()
    {
        // An empty text is a real value, meaning silence, and must not be taken for a missing key.
        QVERIFY(writeSetting(u"sound"_s, u"htmlstart"_s, QString()));
        ProgramState state = loaded();
        QCOMPARE(state.sounds.htmlstart, QString());
        QCOMPARE(state.sounds.htmlfinish, u"not"_s);
        // Nothing changes, although htmlfinish is "not": the first slot alone decides, and here it
        // is empty.
        applyDefaultSounds(state.sounds, u"/opt/velmora"_s);
        QCOMPARE(state.sounds.htmlstart, QString());
        QCOMPARE(state.sounds.htmlfinish, u"not"_s);
    }

    void defaultSounds_data()
    {
        QTest::addColumn<QString>("htmlstart");
        QTest::addColumn<bool>("replaced");
        // The marker must match exactly; another case or an extra blank makes it an ordinary text
        // that is kept.
        QTest::newRow("never stored") << u"not"_s << true;
        QTest::newRow("capital N") << u"Not"_s << false;
        QTest::newRow("upper case") << u"NOT"_s << false;
        QTest::newRow("trailing blank") << u"not "_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("a path") << u"/home/u/a.wav"_s << false;
    }

    void defaultSounds()
    {
        QFETCH(QString, htmlstart);
        QFETCH(bool, replaced);
        // The other slots hold a path, an empty text and the marker, to show that all of them are
        // replaced together or not at all.
        SoundSlots sounds{htmlstart, u"/stored/b.wav"_s, QString(), u"not"_s};
        const SoundSlots before = sounds;
        applyDefaultSounds(sounds, u"/opt/velmora"_s);
        if (replaced) {
            QCOMPARE(sounds,
                     (SoundSlots{u"/opt/velmora/htmls.wav"_s, u"/opt/velmora/htmlf.wav"_s,
                                 u"/opt/velmora/links.wav"_s, u"/opt/velmora/linkf.wav"_s}));
        } else {
            QCOMPARE(sounds, before);
        }
    }

    void defaultSoundsAppendToTheFolderText()
    {
        SoundSlots sounds{u"not"_s, u"not"_s, u"not"_s, u"not"_s};
        // The folder is joined as plain text: "/opt/velmora/" and "/htmls.wav" give a double
        // slash. Callers pass the folder without a slash at the end.
        applyDefaultSounds(sounds, u"/opt/velmora/"_s);
        QCOMPARE(sounds.htmlstart, u"/opt/velmora//htmls.wav"_s);
        QCOMPARE(sounds.linkfinish, u"/opt/velmora//linkf.wav"_s);
    }

    void defaultSoundsAreNotStored()
    {
        // A stored "not" acts like a missing key, so the defaults replace linkstart in memory
        // although the store has a path for it.
        QVERIFY(writeSetting(u"sound"_s, u"htmlstart"_s, u"not"_s));
        QVERIFY(writeSetting(u"sound"_s, u"linkstart"_s, u"/kept/c.wav"_s));
        ProgramState state = loaded();
        applyDefaultSounds(state.sounds, u"/opt/velmora"_s);
        QCOMPARE(state.sounds.linkstart, u"/opt/velmora/links.wav"_s);
        // The store still holds the two written texts, and no key was added for htmlfinish: the
        // defaults live in memory until something saves them.
        QCOMPARE(readSetting(u"sound"_s, u"htmlstart"_s, u"missing"_s), u"not"_s);
        QCOMPARE(readSetting(u"sound"_s, u"linkstart"_s, u"missing"_s), u"/kept/c.wav"_s);
        QCOMPARE(readSetting(u"sound"_s, u"htmlfinish"_s, u"missing"_s), u"missing"_s);
    }

    void parallelFetches_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint32>("expected");
        // The range is 1 to 64. Whole numbers outside it go to the nearer end, while text that is
        // no whole number gives the default 16.
        QTest::newRow("8") << u"8"_s << 8;
        QTest::newRow("lowest") << u"1"_s << 1;
        QTest::newRow("highest") << u"64"_s << 64;
        QTest::newRow("blanks and plus sign") << u" +8 "_s << 8;
        QTest::newRow("zero") << u"0"_s << 1;
        QTest::newRow("negative") << u"-5"_s << 1;
        QTest::newRow("one too many") << u"65"_s << 64;
        // The same text gives 0 for the tips setting, but here a number that is too large still
        // counts as large and gives 64.
        QTest::newRow("beyond 32 bits") << u"99999999999"_s << 64;
        QTest::newRow("beyond 64 bits") << u"123456789012345678901234567890"_s << 64;
        // The sign decides even when the digits do not fit in 64 bits: this goes to the lower end,
        // 1.
        QTest::newRow("beyond 64 bits negative") << u"-123456789012345678901234567890"_s << 1;
        QTest::newRow("letters") << u"abc"_s << 16;
        QTest::newRow("digits then letters") << u"12abc"_s << 16;
        QTest::newRow("fraction") << u"2.5"_s << 16;
        QTest::newRow("empty") << QString() << 16;
    }

    void parallelFetches()
    {
        QFETCH(QString, stored);
        QFETCH(qint32, expected);
        QVERIFY(writeSetting(u"Options"_s, u"Parallel Fetches"_s, stored));
        // The single reader and the full load must agree, so both are checked against the same
        // value.
        QCOMPARE(readParallelFetches(), expected);
        QCOMPARE(loaded().parallelFetches, expected);
    }

    void parallelFetchesWrittenInRange()
    {
        // The store is empty at first, so this is the default and not an earlier write.
        QCOMPARE(readParallelFetches(), 16);
        QVERIFY(writeParallelFetches(8));
        QCOMPARE(readSetting(u"Options"_s, u"Parallel Fetches"_s, QString()), u"8"_s);
        // Values outside the range are accepted and the call succeeds; 1000 reads back as 64, and
        // 0 below as 1.
        QVERIFY(writeParallelFetches(1000));
        QCOMPARE(readParallelFetches(), 64);
        QVERIFY(writeParallelFetches(0));
        QCOMPARE(readParallelFetches(), 1);
    }

    // Each choice of what a check examines is a key of its own, read at start-up.
    void checkChoicesFromTheStore_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // a null text: not stored
        QTest::addColumn<bool>("on");
        for (const QString &key :
             {u"Check HTTPS Links"_s, u"Check HTTP Status"_s, u"Check Local Files"_s}) {
            // The key is part of the row name, so the seven cases stay distinct for the three
            // keys, 21 rows in all.
            const QByteArray name = key.toUtf8();
            QTest::newRow(name + ", never stored") << key << QString() << false;
            QTest::newRow(name + ", 1") << key << u"1"_s << true;
            QTest::newRow(name + ", 0") << key << u"0"_s << false;
            // Blanks around the digit are ignored, but "1" is the one text that switches a choice
            // on; "yes" and "2" leave it off.
            QTest::newRow(name + ", blanks around 1") << key << u" 1 "_s << true;
            QTest::newRow(name + ", yes") << key << u"yes"_s << false;
            QTest::newRow(name + ", 2") << key << u"2"_s << false;
            QTest::newRow(name + ", empty") << key << u""_s << false;
        }
    }

    void checkChoicesFromTheStore()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(bool, on);
        // A null text skips the write, while the empty row has a text that is not null and is
        // therefore stored. Both must load as off.
        if (!stored.isNull()) {
            QVERIFY(writeSetting(u"Options"_s, key, stored));
        }
        const CheckChoices choices = loaded().checks;
        // At most one field is expected to be on. For "Check HTTP Status" with "1" that is {false,
        // true, false}, so a key that reaches the wrong field fails.
        const CheckChoices expected{key == u"Check HTTPS Links" && on,
                                    key == u"Check HTTP Status" && on,
                                    key == u"Check Local Files" && on};
        // Comparing field by field lets the failure message name the choice that went wrong.
        QCOMPARE(choices.httpsLinks, expected.httpsLinks);
        QCOMPARE(choices.httpStatus, expected.httpStatus);
        QCOMPARE(choices.localFiles, expected.localFiles);
    }

    void checkChoicesWrittenAsOneAndZero()
    {
        QVERIFY(writeCheckChoices({true, false, true}));
        QCOMPARE(readSetting(u"Options"_s, u"Check HTTPS Links"_s, QString()), u"1"_s);
        QCOMPARE(readSetting(u"Options"_s, u"Check HTTP Status"_s, QString()), u"0"_s);
        QCOMPARE(readSetting(u"Options"_s, u"Check Local Files"_s, QString()), u"1"_s);
        // Loading gives back the same choices, so writer and reader agree on keys and order.
        QVERIFY(loaded().checks == (CheckChoices{true, false, true}));
    }

    // Values that no version of the program writes, as a hand-edited file may hold them.
    void strangeValuesStillStart()
    {
        // The raw text uses the file syntax of QSettings, where %20 in a key stands for a blank
        // and a leading @ marks a typed value. Writing through QSettings would escape these forms,
        // so the bytes are put in the file directly.
        writeRaw("[Options]\n"
                 "Show%20Tips%20at%20Startup=99999999999999999999\n"
                 "Parallel%20Fetches=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1fnonsense)\n"
                 "[sound]\n"
                 "htmlstart=a, b\n"
                 "htmlfinish=@ByteArray(/x/y.wav)\n"
                 "linkstart=@Variant(\\0\\0\\0\\xff)\n"
                 "linkfinish=\n");
        const ProgramState state = loaded();
        QCOMPARE(state.showTips, 0);
        // The broken typed value counts as unreadable and gives the default, as letters do.
        QCOMPARE(state.parallelFetches, 16);
        // QSettings splits a value at an unquoted comma into a list, so the load has to put the
        // parts together again to give "a, b".
        QCOMPARE(state.sounds.htmlstart, u"a, b"_s);
        QCOMPARE(state.sounds.htmlfinish, u"/x/y.wav"_s);
        // A typed value that yields no text is treated as never stored, unlike the empty
        // linkfinish, which stays empty.
        QCOMPARE(state.sounds.linkstart, u"not"_s);
        QCOMPARE(state.sounds.linkfinish, QString());
    }

    void corruptFileIsReadAndRepairedByTheNextWrite()
    {
        static const char head[] =
            "\x00\xff\xfe[sound\n\x01\x02=\x03\n[Options\nShow Tips at Startup";
        // The size is passed because the bytes begin with a zero, which would otherwise end the
        // text at once. The subtraction leaves out the terminator that the compiler adds.
        QByteArray garbage(head, sizeof head - 1);
        for (int i = 0; i < 512; ++i) {
            // Gives the same bytes on each run: 7, 158, 53 and so on. As 151 is odd, the 512 steps
            // pass through each of the 256 byte values twice.
            garbage.append(char((i * 151 + 7) % 256));
        }
        writeRaw(garbage);
        // Makes sure that QSettings really rejects these bytes; otherwise the test would show
        // nothing about a corrupt file.
        QCOMPARE(QSettings(u"Velmora"_s, u"Velmora"_s).status(), QSettings::FormatError);
        const ProgramState state = loaded();
        QCOMPARE(state.showTips, 1);
        QCOMPARE(state.sounds, (SoundSlots{u"not"_s, u"not"_s, u"not"_s, u"not"_s}));

        // A write must succeed on the corrupt file, not be refused because of its state.
        QVERIFY(writeSetting(u"sound"_s, u"htmlstart"_s, u"/a.wav"_s));
        QVERIFY(writeSetting(u"Options"_s, u"Show Tips at Startup"_s, u"0"_s));
        const ProgramState reread = loaded();
        QCOMPARE(reread.sounds.htmlstart, u"/a.wav"_s);
        QCOMPARE(reread.showTips, 0);
        // The file parses again, so the writes replaced the garbage instead of adding to it.
        QCOMPARE(QSettings(u"Velmora"_s, u"Velmora"_s).status(), QSettings::NoError);
    }

    // A store file that cannot be opened at all: neither read nor written, also as root.
    void storeThatCannotBeOpened()
    {
        // Creates a folder with the name of the store file. Opening it as a file fails for root
        // too, which removing permissions would not achieve.
        QVERIFY(QDir().mkpath(storeFile()));
        const ProgramState state = loaded();
        QCOMPARE(state.showTips, 1);
        QCOMPARE(state.sounds.htmlstart, u"not"_s);
        QCOMPARE(state.parallelFetches, 16);
        QVERIFY(!writeSetting(u"sound"_s, u"htmlstart"_s, u"/a.wav"_s));
        QVERIFY(!writeParallelFetches(8));
        // The refused write must not linger in memory: reading still gives the default 16, not 8.
        QCOMPARE(readParallelFetches(), 16);

        // Once the store can be written again, the next write goes through.
        QVERIFY(QDir(storeFile()).removeRecursively());
        QVERIFY(writeSetting(u"sound"_s, u"htmlfinish"_s, u"/b.wav"_s));
        QCOMPARE(loaded().sounds.htmlfinish, u"/b.wav"_s);
    }

    void storeThatCannotBeWritten_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        // Two ways to block writing: the first works for any user, the second depends on file
        // permissions.
        QTest::newRow("folder below a regular file") << false;
        QTest::newRow("read-only folder") << true;
    }

    void storeThatCannotBeWritten()
    {
        QFETCH(bool, readOnlyFolder);
        QString configPath;
        if (readOnlyFolder) {
            // Root may write to a read-only folder, so the writes below would succeed and the test
            // would fail without cause.
            if (geteuid() == 0) {
                QSKIP("file permissions do not stop the super-user");
            }
            configPath = m_scratch.filePath(u"read-only"_s);
            // The folder must be created before its permissions are taken away. It can then still
            // be listed and entered, but no file can be made in it.
            QVERIFY(QDir().mkpath(configPath + u"/Velmora"_s));
            QVERIFY(QFile::setPermissions(configPath + u"/Velmora"_s,
                                          QFile::ReadOwner | QFile::ExeOwner));
        } else {
            const QString blocker = m_scratch.filePath(u"regular-file"_s);
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // No folder can be created below a regular file, so the store's folder cannot come
            // into being.
            configPath = blocker + u"/config"_s;
        }
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configPath);
        // Confirms that the new path is in force; otherwise the writes would go to the normal test
        // store and succeed.
        QVERIFY(storeFile().startsWith(configPath));

        // Reading from a store that cannot be created must still give the defaults, so that the
        // program can start.
        const ProgramState state = loaded();
        QCOMPARE(state.showTips, 1);
        QCOMPARE(state.sounds.linkfinish, u"not"_s);
        QVERIFY(!writeSetting(u"Options"_s, u"Show Tips at Startup"_s, u"0"_s));
        QVERIFY(!writeSetting(u"sound"_s, u"linkfinish"_s, u"/d.wav"_s));
        QVERIFY(!writeParallelFetches(4));
        // The failed writes leave no partial file behind.
        QVERIFY(!QFile::exists(storeFile()));
    }
};

// These tests use no windows, so this macro creates a core application and they run without a
// display.
QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"

// What Windows reads from the two program files themselves: the version information that
// Explorer's Properties show, the manifest and the window program's icon.
#include "AppTitle.h"

#include <QList>
#include <QTest>
#include <QXmlStreamReader>

#include <windows.h>

namespace {

// The pointer leads into the string's own buffer, so it is good only while the QString lives
// unchanged; a temporary lasts to the end of the full expression. The cast holds because wchar_t
// is 16 bits wide on Windows.
const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// A program file opened for its resources only, never run.
class ResourceFile
{
public:
    explicit ResourceFile(const QString &path)
        : m_module(LoadLibraryExW(wide(path), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {}
    ~ResourceFile()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    // The handle has one owner; a copy would free the module a second time.
    ResourceFile(const ResourceFile &) = delete;
    ResourceFile &operator=(const ResourceFile &) = delete;

    bool loaded() const { return m_module != nullptr; }

    // The bytes of a resource; empty when there is none.
    QByteArray resource(const wchar_t *name, const wchar_t *type) const
    {
        const HRSRC found = FindResourceW(m_module, name, type);
        if (!found)
            return {};
        const HGLOBAL data = LoadResource(m_module, found);
        // The resource memory belongs to the module, so the bytes are copied out and outlive the
        // ResourceFile.
        return QByteArray(static_cast<const char *>(LockResource(data)),
                          static_cast<qsizetype>(SizeofResource(m_module, found)));
    }

private:
    HMODULE m_module;
};

// The version information of a file: its fixed part, and its strings in US English, UTF-16.
struct VersionInfo
{
    QByteArray block;

    QString text(const QString &name) const
    {
        void *value = nullptr;
        UINT length = 0;
        const QString path = "\\StringFileInfo\\040904B0\\" + name;
        if (!VerQueryValueW(block.constData(), wide(path), &value, &length) || length == 0)
            return {};
        // The length counts the terminating null, which is taken off: rs232-send.exe has 14
        // characters and is reported as 15. A length of 0 was turned away above, since it would
        // become -1 here.
        return QString::fromWCharArray(static_cast<const wchar_t *>(value),
                                       static_cast<qsizetype>(length) - 1);
    }
    QString fixedVersion() const
    {
        void *value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(block.constData(), L"\\", &value, &length))
            return {};
        // Each 32-bit half holds two numbers, the first in its high word: 0x00010002 and
        // 0x00030000 come out as 1.2.3.0.
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        return QString("%1.%2.%3.%4")
            .arg(HIWORD(fixed->dwFileVersionMS))
            .arg(LOWORD(fixed->dwFileVersionMS))
            .arg(HIWORD(fixed->dwFileVersionLS))
            .arg(LOWORD(fixed->dwFileVersionLS));
    }
};

VersionInfo versionOf(const QString &path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(wide(path), &ignored);
    QByteArray block(static_cast<qsizetype>(size), '\0');
    // A file without version information has size 0. That and a failed read both come back as an
    // empty block, which versionInformation checks before it reads any text.
    if (size == 0 || !GetFileVersionInfoW(wide(path), 0, size, block.data()))
        return {};
    return {block};
}

// What a manifest asks for, read as XML.
struct Manifest
{
    bool wellFormed = false;
    QString executionLevel;
    QStringList supportedOs;
    QString dpiAwareness;
};

// Walks the elements in document order and matches their local names, whatever the namespace
// prefix. The supportedOS ids are collected, so an extra one shows up, while a repeated level or
// awareness replaces the earlier value. An absent element leaves its field empty.
Manifest readManifest(const QByteArray &xml)
{
    Manifest manifest;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("requestedExecutionLevel"))
            manifest.executionLevel = reader.attributes().value("level").toString();
        else if (reader.name() == QLatin1String("supportedOS"))
            manifest.supportedOs << reader.attributes().value("Id").toString();
        else if (reader.name() == QLatin1String("dpiAwareness"))
            manifest.dpiAwareness = reader.readElementText();
    }
    // An error also ends the loop, so it has to be asked for here; the fields may then come from
    // only part of the manifest.
    manifest.wellFormed = !reader.hasError();
    return manifest;
}

#pragma pack(push, 2)
// One entry of the icon group as it lies in the resource, 14 bytes long. Packing to 2 keeps that
// size: with the usual alignment the DWORD would pad the struct to 16 bytes, and the entries after
// the first would be read from the wrong place.
struct IconGroupEntry
{
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

const QString windows10 = QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}");

} // namespace

// Version tests read the program files through versionOf, manifest and icon tests through
// ResourceFile, so neither program is started. A failed check leaves the test function at once,
// which is why the checks that something is present stand before those that read its contents.
class TestResourcesWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionInformation_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::newRow("rs232-tester.exe") << RS232_TESTER << "rs232-tester.exe";
        QTest::newRow("rs232-send.exe") << RS232_SEND << "rs232-send.exe";
    }
    void versionInformation()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        const VersionInfo version = versionOf(program);
        QVERIFY2(!version.block.isEmpty(), "no version information");
        QCOMPARE(version.text("ProductName"), applicationTitle());
        QCOMPARE(version.text("FileVersion"), QString(PROJECT_VERSION));
        QCOMPARE(version.text("ProductVersion"), QString(PROJECT_VERSION));
        // The fixed part holds four numbers, so the project version is compared with a last 0
        // added.
        QCOMPARE(version.fixedVersion(), QString(PROJECT_VERSION) + ".0");
        QCOMPARE(version.text("OriginalFilename"), name);
        QVERIFY(version.text("FileDescription").size() > 10);
        const QString copyright = version.text("LegalCopyright");
        QVERIFY2(copyright.startsWith("Copyright (c) ") && copyright.endsWith("MIT License."),
                 qPrintable(copyright));
    }

    void theProgramsDescribeThemselvesApart()
    {
        QVERIFY(versionOf(RS232_TESTER).text("FileDescription") !=
                versionOf(RS232_SEND).text("FileDescription"));
    }

    void manifest_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("dpiAwareness");
        QTest::newRow("the window, aware of each monitor's DPI as Qt 6 makes it")
            << RS232_TESTER << "PerMonitorV2";
        QTest::newRow("the console program, which has no window") << RS232_SEND << "";
    }
    void manifest()
    {
        QFETCH(QString, program);
        const ResourceFile file(program);
        QVERIFY(file.loaded());
        const QByteArray xml = file.resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        QVERIFY2(!xml.isEmpty(), "no manifest");
        const Manifest manifest = readManifest(xml);
        QVERIFY2(manifest.wellFormed, xml.constData());
        QCOMPARE(manifest.executionLevel, QString("asInvoker"));
        QCOMPARE(manifest.supportedOs, QStringList{windows10});
        // The expected value is the row's dpiAwareness column. The console program's empty text is
        // met when its manifest has no such element.
        QTEST(manifest.dpiAwareness, "dpiAwareness");
    }

    void theWindowHasTheIconAtEverySize()
    {
        const ResourceFile file(RS232_TESTER);
        QVERIFY(file.loaded());
        const QByteArray group = file.resource(L"IDI_ICON1", MAKEINTRESOURCEW(14));
        QVERIFY2(group.size() > 6, "no icon group IDI_ICON1, the one Qt gives its windows");
        // The entries follow a 6-byte header, whose third WORD is their number; the check above
        // makes sure that it can be read.
        const auto count = *reinterpret_cast<const WORD *>(group.constData() + 4);
        // The exact size keeps the copies in the loop within the data: nine images need 6 + 9 * 14
        // = 132 bytes.
        QCOMPARE(group.size(), qsizetype(6 + count * sizeof(IconGroupEntry)));
        QList<int> sizes;
        for (int i = 0; i < count; ++i) {
            IconGroupEntry entry;
            std::memcpy(&entry, group.constData() + 6 + i * sizeof entry, sizeof entry);
            // One byte cannot hold 256, so an icon group writes that width as 0.
            const int size = entry.width == 0 ? 256 : entry.width;
            sizes << size;
            QCOMPARE(entry.bitCount, WORD(32));
            // Each image is one that Windows can draw, at the size it says.
            QByteArray image = file.resource(MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3));
            QCOMPARE(image.size(), qsizetype(entry.bytes));
            const HICON icon = CreateIconFromResourceEx(reinterpret_cast<PBYTE>(image.data()),
                                                        static_cast<DWORD>(image.size()), TRUE,
                                                        0x00030000, size, size, LR_DEFAULTCOLOR);
            QVERIFY2(icon, qPrintable(QString("the %1 px image cannot be drawn").arg(size)));
            DestroyIcon(icon);
        }
        // Comparing whole lists also fixes the order and catches a size that is there twice.
        QCOMPARE(sizes, (QList<int>{16, 20, 24, 32, 40, 48, 64, 128, 256}));
    }
};

// No QGuiApplication is needed, since Windows' own calls make the icons.
QTEST_GUILESS_MAIN(TestResourcesWindows)
#include "tst_resources_win.moc"

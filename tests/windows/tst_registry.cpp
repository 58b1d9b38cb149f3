// Checks the registry reader against values that run-under-wine.sh put into the key.
//
//   tst_registry list EXPECTED   the ports must be the entries of the file EXPECTED
//                                (UTF-8: the count on the first line, then one entry a line)
//   tst_registry fails TEXT      reading must raise PortListError with TEXT in its message
//   tst_registry denied TEXT     reading a key that nobody may read must raise PortListError
//                                with TEXT, the system's reason, in its message
//   tst_registry makekey         creates the key, volatile as Windows has it, where the Wine
//                                prefix has none: reg.exe cannot make keys under HARDWARE
#include "CommaList.h"
#include "RegistryPorts.h"
#include "SerialPortList.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string shown(const std::vector<std::string> &entries)
{
    std::string out = "[";
    for (const std::string &entry : entries)
        out += "\"" + entry + "\" ";
    return out + "]";
}

int failed(const std::string &what)
{
    std::printf("FAIL: %s\n", what.c_str());
    return 1;
}

int checkList(const char *expectedFile)
{
    std::ifstream in(expectedFile, std::ios::binary);
    std::size_t count = 0;
    std::string line;
    if (!std::getline(in, line))
        return failed(std::string("cannot read ") + expectedFile);
    count = std::stoul(line);
    std::vector<std::string> expected;
    while (expected.size() < count && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        expected.push_back(line);
    }
    if (expected.size() != count)
        return failed("the expectation file is short");

    const std::vector<std::string> ports = registryPortNames();
    if (ports != expected)
        return failed("ports " + shown(ports) + ", expected " + shown(expected));
    const std::string text = ListSerialPorts();
    if (text != toCommaText(expected))
        return failed("list text '" + text + "', expected '" + toCommaText(expected) + "'");
    if (fromCommaText(text) != expected)
        return failed("list text '" + text + "' reads back as " + shown(fromCommaText(text)));
    std::printf("ok: %s as '%s'\n", shown(ports).c_str(), text.c_str());
    return 0;
}

// `read` must raise PortListError with `expectedText` in its message.
int checkFailure(const std::function<std::vector<std::string>()> &read, const char *expectedText)
{
    try {
        const std::vector<std::string> ports = read();
        return failed("no failure raised; ports " + shown(ports));
    } catch (const PortListError &error) {
        if (std::string(error.what()).find(expectedText) == std::string::npos)
            return failed(std::string("failure '") + error.what() + "' lacks '" + expectedText +
                          "'");
        std::printf("ok: raised '%s'\n", error.what());
        return 0;
    }
}

// A key of the test's own whose security lets nobody read it: the listing fails with the
// system's reason.
int checkDenied(const char *expectedText)
{
    const wchar_t path[] = L"Software\\rs232-tester-tests\\unreadable";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_WRITE | WRITE_DAC, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return failed("cannot create the unreadable key");
    SECURITY_DESCRIPTOR nobody{};
    InitializeSecurityDescriptor(&nobody, SECURITY_DESCRIPTOR_REVISION);
    ACL empty{};
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    SetSecurityDescriptorDacl(&nobody, TRUE, &empty, FALSE);
    const LONG set = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &nobody);
    RegCloseKey(key);
    if (set != ERROR_SUCCESS)
        return failed("cannot set the key's security");
    return checkFailure([&path] { return registryPortNames(HKEY_CURRENT_USER, path); },
                        expectedText);
}

int makeKey()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                        REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return failed("cannot create the SERIALCOMM key");
    RegCloseKey(key);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::string(argv[1]) == "makekey")
        return makeKey();
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode == "list")
        return checkList(argv[2]);
    if (mode == "fails")
        return checkFailure([] { return registryPortNames(); }, argv[2]);
    if (mode == "denied")
        return checkDenied(argv[2]);
    std::fprintf(stderr,
                 "usage: tst_registry list EXPECTED | fails TEXT | denied TEXT | makekey\n");
    return 2;
}

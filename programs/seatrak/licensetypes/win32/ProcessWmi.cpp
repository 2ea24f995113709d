// The command lines of all processes, read once per run from WMI (namespace ROOT\CIMV2).

#include <windows.h>
// After windows.h, whose types they use.
#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>

#include "seatrak/licensetypes/Process.h"

namespace Zorvat {

namespace {

const char* const kPrefix = "   getCmdForAllProcess: ";

// The WBEM locator, in-process.
const CLSID kLocatorClass = {
    0x4590f811, 0x1d3a, 0x11d0, {0x89, 0x1f, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};

std::string narrow(const wchar_t* text) {
  if (text == nullptr) return std::string();
  // The size counts the terminating null, so L"ab" gives 3; 0 means the conversion failed.
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string result(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, result.data(), size, nullptr, nullptr);
  // Drops the terminating null that the conversion wrote; for L"ab" the result has size 2.
  result.resize(static_cast<std::size_t>(size - 1));
  return result;
}

// Releases a COM object at the end of its scope.
template <typename T>
struct Held {
  T* object = nullptr;
  // Each early return in query releases every object acquired so far. In the row loop, each row is
  // released at the end of its iteration.
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

// WMI as the source of command lines. Every failure is logged by the caller's function.
class WmiCommandLines : public Process::CommandLineSource {
 public:
  explicit WmiCommandLines(void (*note)(const std::string&)) : note_(note) {}

  bool takeSnapshot(std::map<int, std::string>& commandLines) override {
    // S_FALSE (COM already initialised on this thread) also counts as success and is balanced by
    // the CoUninitialize below.
    if (FAILED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
      note_("Failed to initialize COM Library.");
      return false;
    }
    // All COM objects are released when query returns, before COM is uninitialised.
    const bool taken = query(commandLines);
    ::CoUninitialize();
    return taken;
  }

 private:
  bool query(std::map<int, std::string>& commandLines) {
    HRESULT result =
        ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                               RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    // Security already set for the process is used as it stands, and the query goes on.
    if (result == RPC_E_TOO_LATE) {
      note_("CoInitializeSecurity has already been called.");
    } else if (FAILED(result)) {
      note_("Failed to initialize security.");
      return false;
    }
    Held<IWbemLocator> locator;
    if (FAILED(::CoCreateInstance(kLocatorClass, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                  reinterpret_cast<void**>(&locator.object)))) {
      note_("Failed to create instance.");
      return false;
    }
    Held<IWbemServices> services;
    BSTR space = ::SysAllocString(L"ROOT\\CIMV2");
    result = locator.object->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                           &services.object);
    ::SysFreeString(space);
    if (FAILED(result)) {
      note_("Failed to connect to server.");
      return false;
    }
    // Sets the authentication and impersonation level for calls through the services proxy.
    if (FAILED(::CoSetProxyBlanket(services.object, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                   RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                   EOAC_NONE))) {
      note_("Failed to set proxy blanket.");
      return false;
    }
    Held<IEnumWbemClassObject> rows;
    BSTR language = ::SysAllocString(L"WQL");
    BSTR text = ::SysAllocString(L"SELECT ProcessId,CommandLine FROM Win32_Process");
    result = services.object->ExecQuery(language, text,
                                        WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                        nullptr, &rows.object);
    ::SysFreeString(language);
    ::SysFreeString(text);
    if (FAILED(result)) {
      note_("Failed to execute query.");
      return false;
    }
    for (;;) {
      Held<IWbemClassObject> row;
      ULONG returned = 0;
      // Waits without limit (WBEM_INFINITE, which does not fit the parameter's type).
      if (rows.object->Next(static_cast<LONG>(-1), 1, &row.object, &returned) != WBEM_S_NO_ERROR ||
          returned == 0) {
        break;
      }
      VARIANT line;
      VARIANT pid;
      ::VariantInit(&line);
      ::VariantInit(&pid);
      // Rows without a text command line (VT_NULL, for example) are skipped. The pid is converted
      // in place to a 32-bit integer before use.
      if (SUCCEEDED(row.object->Get(L"CommandLine", 0, &line, nullptr, nullptr)) &&
          line.vt == VT_BSTR &&
          SUCCEEDED(row.object->Get(L"ProcessId", 0, &pid, nullptr, nullptr)) &&
          SUCCEEDED(::VariantChangeType(&pid, &pid, 0, VT_I4))) {
        // emplace keeps the first command line seen for a pid.
        commandLines.emplace(static_cast<int>(pid.lVal), narrow(line.bstrVal));
      }
      ::VariantClear(&line);
      ::VariantClear(&pid);
    }
    return true;
  }

  // Called with each failure message; takeSnapshot passes a lambda without captures, which
  // converts to this function pointer.
  void (*note_)(const std::string&);
};

}  // namespace

// When source_ is set it replaces WMI. Messages are logged at level 5 behind kPrefix.
void Process::takeSnapshot() {
  const auto note = [](const std::string& text) {
    log(5, "%s%s", LoggerUnit::params() << kPrefix << text);
  };
  WmiCommandLines wmi(note);
  CommandLineSource& source = source_ != nullptr ? *source_ : wmi;
  std::map<int, std::string> taken;
  if (!source.takeSnapshot(taken)) return;
  // A pid already known keeps its first command line.
  for (const auto& [pid, line] : taken) commandLines_.emplace(pid, line);
  // An empty snapshot leaves snapshotPending_ set, as does a failed one, which returns earlier.
  if (!taken.empty()) snapshotPending_ = false;
}

}  // namespace Zorvat

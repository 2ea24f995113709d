#include "corelib/ims/Logger.h"

namespace ZorvatCorelib {

int Logger::MainLevel = 7;
std::uint32_t Logger::Revision = 0;

std::string Logger::formatSource(std::string path, unsigned int line) {
#ifdef _WIN32
  const char kDirSeparator = '\\';
#else
  const char kDirSeparator = '/';
#endif
  const std::string::size_type cut = path.rfind(kDirSeparator);
  if (cut != std::string::npos) path.erase(0, cut + 1);

  std::string text = " @logsrc{file=\"";
  text += path;
  text += "\" line=";
  text += std::to_string(line);
  if (Revision != 0) {
    text += " rev=";
    text += std::to_string(Revision);
  }
  text += "};";
  return text;
}

}  // namespace ZorvatCorelib

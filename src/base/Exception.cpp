#include "base/Exception.h"

#include "base/UTF8.h"

Exception::Exception(String Msg) : FMessage(std::move(Msg)) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
  try {
    if (FWhat.empty() && !FMessage.empty())
      const_cast<std::string&>(FWhat) = StringToSysPath(FMessage);
  } catch (...) {
    return "Exception";
  }
  return FWhat.c_str();
}

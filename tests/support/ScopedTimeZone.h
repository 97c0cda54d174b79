#pragma once
// Sets the process's time zone (TZ) for one test and puts the previous one
// back afterwards. Zones are best given as POSIX rules
// ("CET-1CEST,M3.5.0,M10.5.0/3") so no zone database is needed.

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

class TScopedTimeZone {
public:
  TScopedTimeZone() {
    if (const char* Old = getenv("TZ")) FSaved = Old;
  }
  explicit TScopedTimeZone(const char* Rule) : TScopedTimeZone() { Use(Rule); }
  ~TScopedTimeZone() {
    if (FSaved)
      setenv("TZ", FSaved->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TScopedTimeZone(const TScopedTimeZone&) = delete;
  TScopedTimeZone& operator=(const TScopedTimeZone&) = delete;

  static void Use(const char* Rule) {
    setenv("TZ", Rule, 1);
    tzset();
  }

private:
  std::optional<std::string> FSaved;
};

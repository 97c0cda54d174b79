// Timeline marks: with VC_TRACE set a mark is one whole line on standard
// error naming the process, the monotonic time and the step; "0" or nothing
// writes none. Each case runs in a child process, whose switch is read once.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/TraceMark.h"

namespace {

struct TTraceRun {
  std::string Err;
  pid_t Child = 0;
  double Before = 0, After = 0;
};

double MonotonicSeconds() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// A child with VC_TRACE set to Value (nil: unset) makes two marks; what it
// wrote to standard error.
TTraceRun RunMarks(const char* Value) {
  TTraceRun R;
  int Pipe[2];
  if (pipe(Pipe) != 0) return R;
  R.Before = MonotonicSeconds();
  R.Child = fork();
  if (R.Child == 0) {
    close(Pipe[0]);
    dup2(Pipe[1], 2);
    if (Value)
      setenv("VC_TRACE", Value, 1);
    else
      unsetenv("VC_TRACE");
    TraceMark("converter shown");
    TraceMark("first frame produced");
    _exit(0);
  }
  close(Pipe[1]);
  char Buf[512];
  for (ssize_t N; (N = read(Pipe[0], Buf, sizeof Buf)) > 0;) R.Err.append(Buf, size_t(N));
  close(Pipe[0]);
  int Status = 0;
  waitpid(R.Child, &Status, 0);
  R.After = MonotonicSeconds();
  return R;
}

TEST(TraceMark, OnEachMarkIsOneLineWithTheProcessTheMonotonicTimeAndTheStep) {
  const TTraceRun R = RunMarks("1");
  const std::regex Line(R"(vc-trace (\d+) (\d+\.\d{6}) (converter shown|first frame produced)\n)");
  std::smatch M;
  std::string Rest = R.Err;
  std::vector<std::string> Steps;
  while (std::regex_search(Rest, M, Line) && M.position(0) == 0) {
    EXPECT_EQ(std::stol(M[1]), long(R.Child));
    const double T = std::stod(M[2]);
    EXPECT_GE(T, R.Before - 1e-6);
    EXPECT_LE(T, R.After + 1e-6);
    Steps.push_back(M[3]);
    Rest = M.suffix();
  }
  EXPECT_EQ(Rest, "") << R.Err;
  EXPECT_EQ(Steps, (std::vector<std::string>{"converter shown", "first frame produced"})) << R.Err;
}

TEST(TraceMark, OffWithoutTheSwitchOrWithZero) {
  for (const char* Value : {static_cast<const char*>(nullptr), "0", ""}) {
    const TTraceRun R = RunMarks(Value);
    EXPECT_EQ(R.Err, "") << (Value ? Value : "(unset)");
  }
}

}  // namespace

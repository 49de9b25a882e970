// The first comparison of Chinese text in a process, timed inside that process: it links the
// core library alone, so no library's start-up has compared before. Prints the seconds the
// comparison took; exits with 1 when its answer is wrong.
//   kelm-first-comparison ranked    two names the rank table settles (李四 before 张三)
//   kelm-first-comparison collator  two names only the collator can order (张三 before 张三é: é
//                                   has no rank)
#include "core/StrUtils.h"

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool collator = argc > 1 && std::strcmp(argv[1], "collator") == 0;
  const auto t0 = std::chrono::steady_clock::now();
  const int r = collator ? AnsiCompareText("张三", "张三é") : AnsiCompareText("李四", "张三");
  const auto t1 = std::chrono::steady_clock::now();
  std::printf("%.9f\n", std::chrono::duration<double>(t1 - t0).count());
  return r < 0 ? 0 : 1;
}

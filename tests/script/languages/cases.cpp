{
  int i, n;
  string s, t;
  Variant v;
  s = "";
  for (i = -3; i <= 12; i++)
    switch (i) {
      case -2: s = s + "a";
      case 0, 2, 4: s = s + "b";
      // 6 is listed again in the next case, so the text built here shows which of the two was
      // taken.
      case 5..7, 9: s = s + "c";
      case 6, 10..11: s = s + "d";
      default: s = s + ".";
    }
  Emit(s);
  n = 0;
  for (i = 0; i <= 20; i++)
    switch (i * 1000) {
      case 0: n = n + 1;
      // Only 5000, 6000 and 7000 fall in this range, adding 30; with 1 for zero and 100 for 20000,
      // n ends at 131.
      case 5000..7000: n = n + 10;
      case 20000: n = n + 100;
    }
  Emit(n);
  v = 7;
  switch (v) { case 7: Emit("seven"); default: Emit("other"); }
  v = 7.5;
  // 7.5 differs from 7 but lies within 7..8.
  switch (v) { case 7: Emit("seven"); case 7..8: Emit("in"); default: Emit("other"); }
  v = "5";
  switch (v) { case 5: Emit("five"); default: Emit("other"); }
  // This is 2^32 + 5, which would match case 5 if cut to 32 bits.
  v = 4294967301;
  switch (v) { case 5: Emit("five"); default: Emit("big"); }
  n = 3;
  // Labels may be expressions: n + 1 is 4 here.
  switch (4) { case n: Emit("n"); case n + 1: Emit("n + 1"); default: Emit("other"); }
  s = "";
  for (i = 1; i <= 7; i++) {
    switch (i) { case 1: t = "a"; case 2: t = "c"; case 3: t = "e"; case 4: t = "张"; case 5: t = ""; case 6: t = "B"; case 7: t = "李"; }
    switch (t) {
      case "b".."d": s = s + "1";
      case "c", "a": s = s + "2";
      case "张": s = s + "3";
      case "": s = s + "4";
      // By code point 李 (U+674E) follows 张 (U+5F20), so this range holds 李 only under an ordering
      // such as pinyin.
      case "李".."张": s = s + "5";
      default: s = s + ".";
    }
  }
  Emit(s);
  v = 7;
  switch (v) { case "7": Emit("text seven"); default: Emit("other"); }
  v = "1";
  switch (v) { case "a": Emit("a"); case 1: Emit("one"); default: Emit("other"); }
}

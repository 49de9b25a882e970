var i, n, s, v;
s = "";
for (i = -3; i <= 12; i++)
  switch (i) {
    case -2: s = s + "a";
    case 0, 2, 4: s = s + "b";
    case 5..7, 9: s = s + "c";
    case 6, 10..11: s = s + "d";
    default: s = s + ".";
  }
Emit(s);
n = 0;
for (i = 0; i <= 20; i++)
  switch (i * 1000) {
    case 0: n = n + 1;
    case 5000..7000: n = n + 10;
    case 20000: n = n + 100;
  }
Emit(n);
v = 7;
switch (v) { case 7: Emit("seven"); default: Emit("other"); }
v = 7.5;
switch (v) { case 7: Emit("seven"); case 7..8: Emit("in"); default: Emit("other"); }
v = "5";
switch (v) { case 5: Emit("five"); default: Emit("other"); }
v = 4294967301;
switch (v) { case 5: Emit("five"); default: Emit("big"); }
n = 3;
switch (4) { case n: Emit("n"); case n + 1: Emit("n + 1"); default: Emit("other"); }

{
  int a[3][4];
  Variant b[2][3];
  int i, j, s;
  Variant v;
  for (i = 0; i <= 2; i++)
    for (j = 0; j <= 3; j++) a[i][j] = i * 10 + j;
  s = 0;
  // Each row adds 100 * i + 20, so the three rows give 360.
  for (i = 0; i <= 2; i++)
    for (j = 0; j <= 3; j++) s = s + a[i][j] * (j + 1);
  Emit(s);
  a[1][2] = a[2][3] + a[0][1];
  Emit(a[1][2]);
  b[1][0] = "x";
  b[0][2] = 2.5;
  b[1][2] = b[0][2] * 2;
  Emit(b[1][0]);
  Emit(b[1][2]);
  v = 2;
  Emit(a[v][1]);
  // A text serves as both indexes, naming a[1][1], which holds 11.
  v = "1";
  Emit(a[v][v]);
  try {
    a[3][0] = 1;
    Emit("no");
  } except {
    Emit("raised");
  }
  try {
    // Columns run from 0 to 3, so 4 is just past the end.
    Emit(a[0][4]);
  } except {
    Emit("raised");
  }
}

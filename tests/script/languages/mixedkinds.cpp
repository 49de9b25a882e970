{
  int i, j, k; double d, e, big; Variant v, n, t, w; bool b;
  i = 2; j = 3; d = 2.0; e = 2.5; big = 1e308; v = -1; n = Null; t = "2"; w = 1; b = true;
  Emit(d == i);
  Emit(e > i);
  Emit(e <= d);
  Emit(d != i);
  Emit(-e < -i);
  Emit(e * 2 == 5);
  Emit(i - e);
  Emit(e + j);
  Emit(e * e);
  Emit(t < e);
  Emit((i < j) == b);
  Emit((i < j) == v);
  Emit((i < j) == w);
  Emit(v < (i < j));
  Emit(v <= (i < j));
  Emit(n < (i < j));
  Emit((i < j) == n);
  // Both inner tests are false (2 > 3 and 2.0 != 2), so the negation gives true.
  Emit(!((i > j) || (d != i)));
  Emit(!((i < j) && (e < d)));
  try {
    // The product would be 1e309, beyond the largest double of about 1.8e308.
    Emit(big * 10);
  } except {
    Emit("overflow");
  }
  // The largest 32-bit integer: adding 2.5 gives 2147483649.5, which no 32-bit integer can hold.
  k = 2147483647;
  v = k;
  v = v + e;
  Emit(v);
  v = true; w = 5;
  Emit(v && (i < j));
  Emit(w && (i < j));
  Emit(n || (i < j));
  Emit(n && (i > j));
  Emit(v ^ (i < j));
  Emit(w ^ (i < j));
  Emit(v == b);
  Emit(v != b);
}

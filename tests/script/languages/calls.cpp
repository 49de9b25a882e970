string w;

string Same(string x) {
  return x;
}

// The parameter changes after the result took its value: neither the caller's text nor the
// result changes with it.
string Change(string x) {
  string r;
  x = x + "!";
  r = x;
  x = x + "?";
  return r;
}

string Grow(string x) {
  string r = x;
  r = r + "z";
  return r;
}

void AddTo(string &a, string b) {
  a = a + b;
}

string Rev(string x) {
  if (Length(x) <= 1) return x;
  return Rev(Copy(x, 2, Length(x) - 1)) + Copy(x, 1, 1);
}

string Dup(int k) {
  string h;
  if (k == 0) return "x";
  h = Dup(k - 1);
  return h + h;
}

string Half(int k) {
  string r = "part";
  if (k > 0) RaiseException("boom");
  return r + "done";
}

string Deep(int k) {
  string r = "d" + IntToStr(k);
  if (k == 0) RaiseException("deep");
  return r + Deep(k - 1);
}

// The caller's own parameter passed on as it is, in every call of the recursion.
string Dots(string x, int k) {
  if (k == 0) return x;
  return Dots(x, k - 1) + ".";
}

// The caller's target changed by the callee: the call's value is stored after it.
string Sets() {
  w = "inner";
  return "outer";
}

int Twice(int k) {
  return k * 2;
}

void Bump(int k) {
  k = k + 1;
}

void SetFirst(Variant a) {
  a[0] = 9;
}

{
  string s = "ab", t, u;
  int n;
  Variant v;
  t = Same(s) + Same(s);
  Emit(t);
  Emit(Same(Same(Same(s))));
  t = Change(s);
  Emit(s + "/" + t);
  t = Grow(s);
  Emit(s + "/" + t);
  u = s;
  AddTo(u, s);
  Emit(s + "/" + u);
  AddTo(u, u);
  Emit(u);
  Emit(Rev("abcde"));
  Emit(Dup(3));
  t = "before";
  try {
    t = Half(1);
  } except {
    t = t + "/caught";
  }
  Emit(t);
  Emit(Half(0));
  t = "kept";
  try {
    t = Deep(3);
  } except {
    Emit("caught " + t);
  }
  Emit(Rev("xyz"));
  Emit(Dots(s, 3));
  n = 5;
  Emit(Twice(n) + Twice(n));
  Bump(n);
  Emit(n);
  v = VarArrayCreate([0, 1], varVariant);
  v[0] = 1;
  v[1] = 2;
  SetFirst(v);
  Emit(v[0]);
  // Results assigned straight to variables, each kept when the function runs again.
  t = Same("first");
  u = Same("second");
  Emit(t + "/" + u);
  w = Sets();
  Emit(w);
  n = Twice(n);
  n = Twice(n) + n;
  Emit(n);
}

int total, counted;

// Locals of every kind and a var parameter that is the caller's own var parameter.
void Walk(int n, int &sum) {
  int k;
  string s;
  Variant v;
  k = n * 10;
  s = "s" + IntToStr(n);
  v = n + 0.5;
  if (n > 0) Walk(n - 1, sum);
  sum = sum + k;
  Emit(s + "/" + IntToStr(k) + "/" + FloatToStr(v));
}

// A var parameter naming a local of the calling call.
void Tally(int n, int &c) {
  int mine;
  mine = -1;
  if (n > 0) Tally(n - 1, mine); else mine = 0;
  c = mine + 1;
}

// Two functions calling each other, each keeping its own tag.
string A(int n) {
  string tag;
  tag = "a" + IntToStr(n);
  if (n > 0) return B(n - 1) + tag;
  return tag;
}

string B(int n) {
  string tag;
  tag = "b" + IntToStr(n);
  if (n > 0) return A(n - 1) + tag;
  return tag;
}

// An error leaving the inner calls: each caller goes on with its own k.
int Deep(int n) {
  int k, r;
  k = n;
  if (n == 0) RaiseException("bottom");
  try {
    r = Deep(n - 1);
  } except {
    r = k * 100;
  }
  return r + k;
}

void Fin(int n) {
  string k;
  k = "f" + IntToStr(n);
  try {
    if (n == 0) RaiseException("x"); else Fin(n - 1);
  } finally {
    Emit(k);
  }
}

{
  total = 0;
  Walk(2, total);
  Emit(total);
  Tally(3, counted);
  Emit(counted);
  Emit(A(3));
  Emit(Deep(3));
  try {
    Fin(2);
  } except {
    Emit("caught");
  }
}

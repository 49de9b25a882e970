var w;

function Same(x) {
  return x;
}

// The parameter changes after the result took its value: neither the caller's text nor the
// result changes with it.
function Change(x) {
  var r;
  x = x + "!";
  r = x;
  x = x + "?";
  return r;
}

function Grow(x) {
  var r = x;
  r = r + "z";
  return r;
}

function AddTo(&a, b) {
  a = a + b;
}

function Rev(x) {
  if (Length(x) <= 1) return x;
  return Rev(Copy(x, 2, Length(x) - 1)) + Copy(x, 1, 1);
}

function Dup(k) {
  var h;
  if (k == 0) return "x";
  h = Dup(k - 1);
  return h + h;
}

function Half(k) {
  var r = "part";
  if (k > 0) RaiseException("boom");
  return r + "done";
}

function Deep(k) {
  var r = "d" + IntToStr(k);
  if (k == 0) RaiseException("deep");
  return r + Deep(k - 1);
}

// The caller's own parameter passed on as it is, in every call of the recursion.
function Dots(x, k) {
  if (k == 0) return x;
  return Dots(x, k - 1) + ".";
}

// The caller's target changed by the callee: the call's value is stored after it.
function Sets() {
  w = "inner";
  return "outer";
}

function Twice(k) {
  return k * 2;
}

function Bump(k) {
  k = k + 1;
}

function SetFirst(a) {
  a[0] = 9;
}

var s = "ab", t, u, n, v;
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

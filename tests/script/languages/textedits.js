// Texts changed where they lie (appends, joins, Delete and Insert) leave every other holder of
// the same text as it was.
var s, t, v, w, b, c;

function Cut(&x, &y) {
  DeleteStr(x, 1, 1);
  Insert("<", y, 1);
}

function Keep(x) {
  DeleteStr(x, 1, 2);
  Insert("#", x, 2);
  Emit(x);
}

function Id(x) {
  return x;
}

s = "abc";
t = s;
s = s + "x";
Emit(s + "/" + t);
v = t;
DeleteStr(t, 2, 1);
Insert("Z", v, 4);
Emit(t + "/" + v + "/" + s);
w = v;
Cut(t, v);
Emit(t + "/" + v + "/" + w);
Keep(w);
Emit(w);
s = "pq";
Insert(s, s, 2);
Emit(s);
t = s + "-" + s + "-" + s;
DeleteStr(t, 5, 6);
Emit(t + "/" + s);
Emit(Id(s) + "!" + s);
Emit(s);
v = 12345;
DeleteStr(v, 2, 2);
Emit(v + "x");
b = true;
c = false;
Emit(b || c);
Emit(b && c);
Emit(!c);
Emit((b && !c) || c);

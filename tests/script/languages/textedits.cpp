// Texts changed where they lie (appends, joins, Delete and Insert) leave every other holder of
// the same text as it was.
string s, t;
Variant v, w, b, c;

void Cut(string &x, Variant &y) {
  Delete(x, 1, 1);
  Insert("<", y, 1);
}

void Keep(Variant x) {
  Delete(x, 1, 2);
  Insert("#", x, 2);
  Emit(x);
}

Variant Id(Variant x) {
  return x;
}

{
  s = "abc";
  t = s;
  s = s + "x";
  Emit(s + "/" + t);
  v = t;
  Delete(t, 2, 1);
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
  Delete(t, 5, 6);
  Emit(t + "/" + s);
  Emit(Id(s) + "!" + s);
  Emit(s);
  v = 12345;
  Delete(v, 2, 2);
  Emit(v + "x");
  b = true;
  c = false;
  Emit(b || c);
  Emit(b && c);
  Emit(!c);
  Emit((b && !c) || c);
}

{ Texts changed where they lie (appends, joins, Delete and Insert) leave every other holder of
  the same text as it was. }
var
  s, t: String;
  v, w, b, c: Variant;

procedure Cut(var x: String; var y: Variant);
begin
  Delete(x, 1, 1);
  Insert('<', y, 1);
end;

procedure Keep(x: Variant);
begin
  Delete(x, 1, 2);
  Insert('#', x, 2);
  Emit(x);
end;

function Id(x: Variant): Variant;
begin
  Result := x;
end;

begin
  s := 'abc';
  t := s;
  s := s + 'x';
  Emit(s + '/' + t);
  v := t;
  Delete(t, 2, 1);
  Insert('Z', v, 4);
  Emit(t + '/' + v + '/' + s);
  w := v;
  Cut(t, v);
  Emit(t + '/' + v + '/' + w);
  Keep(w);
  Emit(w);
  s := 'pq';
  Insert(s, s, 2);
  Emit(s);
  t := s + '-' + s + '-' + s;
  Delete(t, 5, 6);
  Emit(t + '/' + s);
  Emit(Id(s) + '!' + s);
  Emit(s);
  v := 12345;
  Delete(v, 2, 2);
  Emit(v + 'x');
  b := True;
  c := False;
  Emit(b or c);
  Emit(b and c);
  Emit(not c);
  Emit((b and not c) or c);
end.

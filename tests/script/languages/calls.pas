var s, t, u, w: String;
    n: Integer;
    v: Variant;

function Same(x: String): String;
begin
  Result := x
end;

// The parameter changes after the result took its value: neither the caller's text nor the
// result changes with it.
function Change(x: String): String;
begin
  x := x + '!';
  Result := x;
  x := x + '?'
end;

function Grow(x: String): String;
begin
  Result := x;
  Result := Result + 'z'
end;

procedure AddTo(var a: String; b: String);
begin
  a := a + b
end;

function Rev(x: String): String;
begin
  if Length(x) <= 1 then Result := x
  else Result := Rev(Copy(x, 2, Length(x) - 1)) + Copy(x, 1, 1)
end;

function Dup(k: Integer): String;
var h: String;
begin
  if k = 0 then Result := 'x'
  else
  begin
    h := Dup(k - 1);
    Result := h + h
  end
end;

// Result is half built when the error leaves: the next call starts from an empty one.
function Half(k: Integer): String;
begin
  Result := Result + 'part';
  if k > 0 then RaiseException('boom');
  Result := Result + 'done'
end;

function Deep(k: Integer): String;
begin
  Result := 'd' + IntToStr(k);
  if k = 0 then RaiseException('deep');
  Result := Result + Deep(k - 1)
end;

// The caller's own parameter passed on as it is, in every call of the recursion.
function Dots(x: String; k: Integer): String;
begin
  if k = 0 then Result := x else Result := Dots(x, k - 1) + '.'
end;

// The caller's target changed by the callee: the call's value is stored after it.
function Sets: String;
begin
  w := 'inner';
  Result := 'outer'
end;

function Twice(k: Integer): Integer;
begin
  Result := k * 2
end;

procedure Bump(k: Integer);
begin
  k := k + 1
end;

procedure SetFirst(a: Variant);
begin
  a[0] := 9
end;

begin
  s := 'ab';
  t := Same(s) + Same(s);
  Emit(t);
  Emit(Same(Same(Same(s))));
  t := Change(s);
  Emit(s + '/' + t);
  t := Grow(s);
  Emit(s + '/' + t);
  u := s;
  AddTo(u, s);
  Emit(s + '/' + u);
  AddTo(u, u);
  Emit(u);
  Emit(Rev('abcde'));
  Emit(Dup(3));
  t := 'before';
  try
    t := Half(1)
  except
    t := t + '/caught'
  end;
  Emit(t);
  Emit(Half(0));
  t := 'kept';
  try
    t := Deep(3)
  except
    Emit('caught ' + t)
  end;
  Emit(Rev('xyz'));
  Emit(Dots(s, 3));
  n := 5;
  Emit(Twice(n) + Twice(n));
  Bump(n);
  Emit(n);
  v := VarArrayCreate([0, 1], varVariant);
  v[0] := 1;
  v[1] := 2;
  SetFirst(v);
  Emit(v[0]);
  // Results assigned straight to variables, each kept when the function runs again.
  t := Same('first');
  u := Same('second');
  Emit(t + '/' + u);
  w := Sets;
  Emit(w);
  n := Twice(n);
  n := Twice(n) + n;
  Emit(n)
end.

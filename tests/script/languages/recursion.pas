var total, counted: Integer;

// Locals of every kind and a var parameter that is the caller's own var parameter.
procedure Walk(n: Integer; var sum: Integer);
var k: Integer; s: String; v: Variant;
begin
  k := n * 10;
  s := 's' + IntToStr(n);
  v := n + 0.5;
  if n > 0 then Walk(n - 1, sum);
  sum := sum + k;
  Emit(s + '/' + IntToStr(k) + '/' + FloatToStr(v))
end;

// A var parameter naming a local of the calling call.
procedure Tally(n: Integer; var c: Integer);
var mine: Integer;
begin
  mine := -1;
  if n > 0 then Tally(n - 1, mine) else mine := 0;
  c := mine + 1
end;

// Two functions calling each other, each keeping its own tag.
function A(n: Integer): String;
var tag: String;
begin
  tag := 'a' + IntToStr(n);
  if n > 0 then Result := B(n - 1) + tag else Result := tag
end;

function B(n: Integer): String;
var tag: String;
begin
  tag := 'b' + IntToStr(n);
  if n > 0 then Result := A(n - 1) + tag else Result := tag
end;

// An error leaving the inner calls: each caller goes on with its own k.
function Deep(n: Integer): Integer;
var k: Integer;
begin
  k := n;
  if n = 0 then RaiseException('bottom');
  try
    Result := Deep(n - 1)
  except
    Result := k * 100
  end;
  Result := Result + k
end;

procedure Fin(n: Integer);
var k: String;
begin
  k := 'f' + IntToStr(n);
  try
    if n = 0 then RaiseException('x') else Fin(n - 1)
  finally
    Emit(k)
  end
end;

begin
  total := 0;
  Walk(2, total);
  Emit(total);
  Tally(3, counted);
  Emit(counted);
  Emit(A(3));
  Emit(Deep(3));
  try
    Fin(2)
  except
    Emit('caught')
  end
end.

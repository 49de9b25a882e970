var a: array[0..2, 0..3] of Integer;
    b: array[0..1, 0..2] of Variant;
    i, j, s: Integer;
    v: Variant;
begin
  for i := 0 to 2 do
    for j := 0 to 3 do a[i, j] := i * 10 + j;
  s := 0;
  for i := 0 to 2 do
    for j := 0 to 3 do s := s + a[i, j] * (j + 1);
  Emit(s);
  a[1, 2] := a[2, 3] + a[0, 1];
  Emit(a[1, 2]);
  b[1, 0] := 'x';
  b[0, 2] := 2.5;
  b[1, 2] := b[0, 2] * 2;
  Emit(b[1, 0]);
  Emit(b[1, 2]);
  v := 2;
  Emit(a[v, 1]);
  v := '1';
  Emit(a[v, v]);
  try
    a[3, 0] := 1;
    Emit('no')
  except
    Emit('raised')
  end;
  try
    Emit(a[0, 4])
  except
    Emit('raised')
  end
end.

var i, j, k: Integer; d, e, big: Double; v, n, t, w: Variant; b: Boolean;
begin
  i := 2; j := 3; d := 2.0; e := 2.5; big := 1e308; v := -1; n := Null; t := '2'; w := 1; b := True;
  Emit(d = i);
  Emit(e > i);
  Emit(e <= d);
  Emit(d <> i);
  Emit(-e < -i);
  Emit(e * 2 = 5);
  Emit(i - e);
  Emit(e + j);
  Emit(e * e);
  Emit(t < e);
  Emit((i < j) = b);
  Emit((i < j) = v);
  Emit((i < j) = w);
  Emit(v < (i < j));
  Emit(v <= (i < j));
  Emit(n < (i < j));
  Emit((i < j) = n);
  Emit(not ((i > j) or (d <> i)));
  Emit(not ((i < j) and (e < d)));
  try
    Emit(big * 10)
  except
    Emit('overflow')
  end;
  k := 2147483647;
  v := k;
  v := v + e;
  Emit(v);
  v := True; w := 5;
  Emit(v and (i < j));
  Emit(w and (i < j));
  Emit(n or (i < j));
  Emit(n and (i > j));
  Emit(v xor (i < j));
  Emit(w xor (i < j));
  Emit(v = b);
  Emit(v <> b)
end.

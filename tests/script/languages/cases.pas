var i, n: Integer;
    s: String;
    v: Variant;
begin
  s := '';
  for i := -3 to 12 do
    case i of
      -2: s := s + 'a';
      0, 2, 4: s := s + 'b';
      5..7, 9: s := s + 'c';
      6, 10..11: s := s + 'd';
    else
      s := s + '.'
    end;
  Emit(s);
  n := 0;
  for i := 0 to 20 do
    case i * 1000 of
      0: n := n + 1;
      5000..7000: n := n + 10;
      20000: n := n + 100;
    end;
  Emit(n);
  v := 7;
  case v of 7: Emit('seven') else Emit('other') end;
  v := 7.5;
  case v of 7: Emit('seven'); 7..8: Emit('in') else Emit('other') end;
  v := '5';
  case v of 5: Emit('five') else Emit('other') end;
  v := 4294967301;
  case v of 5: Emit('five') else Emit('big') end;
  n := 3;
  case 4 of n: Emit('n'); n + 1: Emit('n + 1') else Emit('other') end
end.

var i, n: Integer;
    s, t: String;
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
  case 4 of n: Emit('n'); n + 1: Emit('n + 1') else Emit('other') end;
  // Text labels: equal by their bytes, case and all; a range orders texts by the code page
  // ('李' before '张'); the first selector that holds the value wins.
  s := '';
  for i := 1 to 7 do
  begin
    case i of 1: t := 'a'; 2: t := 'c'; 3: t := 'e'; 4: t := '张'; 5: t := ''; 6: t := 'B'; 7: t := '李' end;
    case t of
      'b'..'d': s := s + '1';
      'c', 'a': s := s + '2';
      '张': s := s + '3';
      '': s := s + '4';
      '李'..'张': s := s + '5'
    else
      s := s + '.'
    end
  end;
  Emit(s);
  // A number against text labels compares as numbers; labels of both kinds, each as its kind.
  v := 7;
  case v of '7': Emit('text seven') else Emit('other') end;
  v := '1';
  case v of 'a': Emit('a'); 1: Emit('one') else Emit('other') end
end.

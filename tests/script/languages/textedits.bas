' Texts changed where they lie (appends, joins, Delete and Insert) leave every other holder of
' the same text as it was.
Dim s As String
Dim t As String
Dim v, w, b, c

Sub Cut(ByRef x, ByRef y)
  DeleteStr(x, 1, 1)
  Insert("<", y, 1)
End Sub

Sub Keep(x)
  DeleteStr(x, 1, 2)
  Insert("#", x, 2)
  Emit(x)
End Sub

Function Id(x)
  Return x
End Function

s = "abc"
t = s
s = s + "x"
Emit(s & "/" & t)
v = t
DeleteStr(t, 2, 1)
Insert("Z", v, 4)
Emit(t & "/" & v & "/" & s)
w = v
Cut(t, v)
Emit(t & "/" & v & "/" & w)
Keep(w)
Emit(w)
s = "pq"
Insert(s, s, 2)
Emit(s)
t = s & "-" & s + "-" + s
DeleteStr(t, 5, 6)
Emit(t & "/" & s)
Emit(Id(s) + "!" + s)
Emit(s)
v = 12345
DeleteStr(v, 2, 2)
Emit(v + "x")
b = True
c = False
Emit(b Or c)
Emit(b And c)
Emit(Not c)
Emit((b And Not c) Or c)

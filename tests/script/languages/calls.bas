Dim w As String

Function Same(x As String) As String
  Return x
End Function

' The parameter changes after the result took its value: neither the caller's text nor the
' result changes with it.
Function Change(x As String) As String
  Dim r As String
  x = x & "!"
  r = x
  x = x & "?"
  Return r
End Function

Function Grow(x As String) As String
  Dim r As String
  r = x
  r = r & "z"
  Return r
End Function

Sub AddTo(ByRef a As String, b As String)
  a = a & b
End Sub

Function Rev(x As String) As String
  If Length(x) <= 1 Then Return x
  Return Rev(Copy(x, 2, Length(x) - 1)) & Copy(x, 1, 1)
End Function

Function Dup(k As Integer) As String
  Dim h As String
  If k = 0 Then Return "x"
  h = Dup(k - 1)
  Return h & h
End Function

Function Half(k As Integer) As String
  Dim r As String
  r = "part"
  If k > 0 Then RaiseException("boom")
  Return r & "done"
End Function

Function Deep(k As Integer) As String
  Dim r As String
  r = "d" & IntToStr(k)
  If k = 0 Then RaiseException("deep")
  Return r & Deep(k - 1)
End Function

' The caller's own parameter passed on as it is, in every call of the recursion.
Function Dots(x As String, k As Integer) As String
  If k = 0 Then Return x
  Return Dots(x, k - 1) & "."
End Function

' The caller's target changed by the callee: the call's value is stored after it.
Function Sets() As String
  w = "inner"
  Return "outer"
End Function

Function Twice(k As Integer) As Integer
  Return k * 2
End Function

Sub Bump(k As Integer)
  k = k + 1
End Sub

Sub SetFirst(a)
  a[0] = 9
End Sub

Dim s As String
Dim t As String
Dim u As String
Dim n As Integer
Dim v
s = "ab"
t = Same(s) & Same(s)
Emit(t)
Emit(Same(Same(Same(s))))
t = Change(s)
Emit(s & "/" & t)
t = Grow(s)
Emit(s & "/" & t)
u = s
AddTo(u, s)
Emit(s & "/" & u)
AddTo(u, u)
Emit(u)
Emit(Rev("abcde"))
Emit(Dup(3))
t = "before"
Try
  t = Half(1)
Catch
  t = t & "/caught"
End Try
Emit(t)
Emit(Half(0))
t = "kept"
Try
  t = Deep(3)
Catch
  Emit("caught " & t)
End Try
Emit(Rev("xyz"))
Emit(Dots(s, 3))
n = 5
Emit(Twice(n) + Twice(n))
Bump(n)
Emit(n)
v = VarArrayCreate([0, 1], varVariant)
v[0] = 1
v[1] = 2
SetFirst(v)
Emit(v[0])
' Results assigned straight to variables, each kept when the function runs again.
t = Same("first")
u = Same("second")
Emit(t & "/" & u)
w = Sets()
Emit(w)
n = Twice(n)
n = Twice(n) + n
Emit(n)

Dim a[3, 4] As Integer
Dim b[2, 3]
For i = 0 To 2
  For j = 0 To 3
    a[i, j] = i * 10 + j
  Next
Next
s = 0
For i = 0 To 2
  For j = 0 To 3
    s = s + a[i, j] * (j + 1)
  Next
Next
Emit(s)
a[1, 2] = a[2, 3] + a[0, 1]
Emit(a[1, 2])
b[1, 0] = "x"
b[0, 2] = 2.5
b[1, 2] = b[0, 2] * 2
Emit(b[1, 0])
Emit(b[1, 2])
v = 2
Emit(a[v, 1])
v = "1"
Emit(a[v, v])
Try
  a[3, 0] = 1
  Emit("no")
Catch
  Emit("raised")
End Try
Try
  Emit(a[0, 4])
Catch
  Emit("raised")
End Try

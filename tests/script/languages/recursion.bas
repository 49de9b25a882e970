' Locals of every kind and a var parameter that is the caller's own var parameter.
Sub Walk(n, ByRef sum)
  Dim k, s, v
  k = n * 10
  s = "s" & IntToStr(n)
  v = n + 0.5
  If n > 0 Then Walk(n - 1, sum)
  sum = sum + k
  Emit(s & "/" & IntToStr(k) & "/" & FloatToStr(v))
End Sub

' A var parameter naming a local of the calling call.
Sub Tally(n, ByRef c)
  Dim mine
  mine = -1
  If n > 0 Then
    Tally(n - 1, mine)
  Else
    mine = 0
  End If
  c = mine + 1
End Sub

' Two functions calling each other, each keeping its own tag.
Function A(n)
  Dim tag
  tag = "a" & IntToStr(n)
  If n > 0 Then Return B(n - 1) & tag
  Return tag
End Function

Function B(n)
  Dim tag
  tag = "b" & IntToStr(n)
  If n > 0 Then Return A(n - 1) & tag
  Return tag
End Function

' An error leaving the inner calls: each caller goes on with its own k.
Function Deep(n)
  Dim k, r
  k = n
  If n = 0 Then RaiseException("bottom")
  Try
    r = Deep(n - 1)
  Catch
    r = k * 100
  End Try
  Return r + k
End Function

Sub Fin(n)
  Dim k
  k = "f" & IntToStr(n)
  Try
    If n = 0 Then
      RaiseException("x")
    Else
      Fin(n - 1)
    End If
  Finally
    Emit(k)
  End Try
End Sub

total = 0
Walk(2, total)
Emit(total)
counted = 0
Tally(3, counted)
Emit(counted)
Emit(A(3))
Emit(Deep(3))
Try
  Fin(2)
Catch
  Emit("caught")
End Try

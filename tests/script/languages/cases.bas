Dim i As Integer
Dim n As Integer
Dim s As String
Dim t As String
Dim v
s = ""
For i = -3 To 12
  Select Case i
  Case -2:
    s = s & "a"
  Case 0, 2, 4:
    s = s & "b"
  Case 5..7, 9:
    s = s & "c"
  Case 6, 10..11:
    s = s & "d"
  Case Else:
    s = s & "."
  End Select
Next
Emit(s)
n = 0
For i = 0 To 20
  Select Case i * 1000
  Case 0:
    n = n + 1
  Case 5000..7000:
    n = n + 10
  Case 20000:
    n = n + 100
  End Select
Next
Emit(n)
v = 7
Select Case v
Case 7:
  Emit("seven")
Case Else:
  Emit("other")
End Select
v = 7.5
Select Case v
Case 7:
  Emit("seven")
Case 7..8:
  Emit("in")
Case Else:
  Emit("other")
End Select
v = "5"
Select Case v
Case 5:
  Emit("five")
Case Else:
  Emit("other")
End Select
v = 4294967301
Select Case v
Case 5:
  Emit("five")
Case Else:
  Emit("big")
End Select
n = 3
Select Case 4
Case n:
  Emit("n")
Case n + 1:
  Emit("n + 1")
Case Else:
  Emit("other")
End Select
s = ""
For i = 1 To 7
  Select Case i
  Case 1:
    t = "a"
  Case 2:
    t = "c"
  Case 3:
    t = "e"
  Case 4:
    t = "张"
  Case 5:
    t = ""
  Case 6:
    t = "B"
  Case 7:
    t = "李"
  End Select
  Select Case t
  Case "b".."d":
    s = s & "1"
  Case "c", "a":
    s = s & "2"
  Case "张":
    s = s & "3"
  Case "":
    s = s & "4"
  Case "李".."张":
    s = s & "5"
  Case Else:
    s = s & "."
  End Select
Next
Emit(s)
v = 7
Select Case v
Case "7":
  Emit("text seven")
Case Else:
  Emit("other")
End Select
v = "1"
Select Case v
Case "a":
  Emit("a")
Case 1:
  Emit("one")
Case Else:
  Emit("other")
End Select

Dim i, j, k, d, e, big, v, n, t, w, b
i = 2 : j = 3 : d = 2.0 : e = 2.5 : big = 1e308 : v = -1 : n = Null : t = "2" : w = 1 : b = True
Emit(d = i)
Emit(e > i)
Emit(e <= d)
Emit(d <> i)
Emit(-e < -i)
Emit(e * 2 = 5)
Emit(i - e)
Emit(e + j)
Emit(e * e)
Emit(t < e)
Emit((i < j) = b)
Emit((i < j) = v)
Emit((i < j) = w)
Emit(v < (i < j))
Emit(v <= (i < j))
Emit(n < (i < j))
Emit((i < j) = n)
Emit(Not ((i > j) Or (d <> i)))
Emit(Not ((i < j) And (e < d)))
Try
  Emit(big * 10)
Catch
  Emit("overflow")
End Try
k = 2147483647
v = k
v = v + e
Emit(v)
v = True : w = 5
Emit(v And (i < j))
Emit(w And (i < j))
Emit(n Or (i < j))
Emit(n And (i > j))
Emit(v Xor (i < j))
Emit(w Xor (i < j))
Emit(v = b)
Emit(v <> b)

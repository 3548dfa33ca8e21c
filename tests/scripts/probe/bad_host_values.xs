' Host values the converters must survive: Nil keys and values, an array that shrinks while it
' is converted, a Dictionary a thousand levels deep, a Dictionary subclass; what the
' conversions give, and nothing left behind.

' Nil keys and values: a pair whose key is Nil is left out; a key or value that converts to
' nothing (a null Ptr) is NSNull in Cocoa, and NSNull comes back as Nil.
Var nothing As Ptr = 0
Var d As New Dictionary
d.Value(Nil) = "the nil key"
d.Value(nothing) = "the null pointer key"
d.Value("nil value") = Nil
d.Value("null pointer value") = nothing
Var back As Dictionary = ProbeRoundTrip(d)
Print back.KeyCount
Print Str(back.HasKey(Nil)) + " " + back.Value(Nil)
Print Str(back.Value("nil value") Is Nil) + " " + Str(back.Value("null pointer value") Is Nil)
Print ProbeDescription(d).BeginsWith("__NSDictionaryM: ")

' An array that loses its last element while the plugin converts it: the plugin's bounds check
' raises OutOfBoundsException for the index that is gone, and the conversion goes on without it.
Var items() As Variant = Array("a", "b", "c")
Var shrinking As Variant = ShrinkingArray(items, 2)
Try
  Call ProbeRoundTrip(shrinking)
  Print "not raised"
Catch e As OutOfBoundsException
  Print "OutOfBoundsException: " + e.Message
End Try
Var numbers() As Integer = Array(1, 2, 3, 4)
Try
  Call ProbeRoundTrip(ShrinkingArray(numbers, 3))
  Print "not raised"
Catch e As OutOfBoundsException
  Print "OutOfBoundsException: " + e.Message
End Try

' A Dictionary a thousand levels deep converts both ways, every level.
Var top As New Dictionary
Var level As Dictionary = top
For i As Integer = 1 To 999
  Var inner As New Dictionary
  level.Value("level") = i
  level.Value("inner") = inner
  level = inner
Next
level.Value("bottom") = True
Var deep As Dictionary = ProbeRoundTrip(top)
Var depth As Integer = 1
While deep.HasKey("inner")
  Assert deep.Value("level") = depth, "level " + Str(depth)
  deep = deep.Value("inner")
  depth = depth + 1
Wend
Print Str(depth) + " " + Str(deep.Value("bottom"))

' A Dictionary subclass is a Dictionary to the converters: its members are found again for its
' own class, and the next plain Dictionary still converts.
Class Table Inherits Dictionary
End Class
Var t As New Table
t.Value("kind") = "table"
Var fromTable As Dictionary = ProbeRoundTrip(t)
Print Str(fromTable IsA Table) + " " + fromTable.Value("kind")
Var plain As New Dictionary
plain.Value("kind") = "plain"
Var fromPlain As Dictionary = ProbeRoundTrip(plain)
Print fromPlain.Value("kind")

' A host Dictionary to NSDictionary and back: through the probe part's round trip, through the
' two dictionary services, and as the user info of a Cocoa exception host code raises
' (NSExceptionZVK.RaiseException inside another part's guard) read back through UserInfo.
' Every value and key comes back with the type and value the conversions give it; objects of
' classes outside the conversion order come back as themselves, value objects as new objects
' with equal records, MemoryBlocks as copies.

Function Show(v As Variant) As String
  If v Is Nil Then Return "Nil"
  Var t As Integer = VarType(v)
  If t >= 4096 Then
    Var items() As Variant = v
    Var parts() As String
    For Each x As Variant In items
      parts.Add(Show(x))
    Next
    Return Str(t) + " [" + Join(parts, ", ") + "]"
  End If
  Select Case t
  Case 7
    Var d As Date = v
    Return "Date " + d.SQLDateTime + " " + Str(d.GMTOffset)
  Case 9
    If v IsA Dictionary Then
      Var inner As Dictionary = v
      Return "Dictionary of " + Str(inner.KeyCount)
    End If
    If v IsA MemoryBlock Then
      Var m As MemoryBlock = v
      Return "MemoryBlock " + m.StringValue(0, m.Size)
    End If
    If v IsA FolderItem Then
      Var f As FolderItem = v
      Return "FolderItem " + f.NativePath
    End If
    If v IsA NSRectZVK Then
      Var r As NSRectZVK = v
      Return "NSRectZVK " + r.String
    End If
    If v IsA NSPointZVK Then
      Var p As NSPointZVK = v
      Return "NSPointZVK " + p.String
    End If
    If v IsA NSColorZVK Then Return "NSColorZVK"
    Return "object"
  End Select
  Return Str(t) + " " + Str(v)
End Function

' The pairs of d, key first, sorted (a Cocoa dictionary has an order of its own).
Sub List(d As Dictionary)
  Var lines() As String
  For i As Integer = 0 To d.KeyCount - 1
    Var k As Variant = d.Key(i)
    lines.Add("  " + Show(k) + " = " + Show(d.Value(k)))
  Next
  lines.Sort
  For Each line As String In lines
    Print line
  Next
End Sub

Var i32 As Int32 = -2147483648
Var u32 As UInt32 = 4294967295
Var u64 As UInt64 = &hFFFFFFFFFFFFFFFF
Var sgl As Single = 1.5
Var col As Color = &c336699
Var bytes As New MemoryBlock(3)
bytes.StringValue(0, 3) = "abc"
Var folder As New FolderItem("/tmp")
Var inner As New Dictionary
inner.Value("deep") = True
Var outsider As New RuntimeException("outside the chain", 5)
Var rect As New NSRectZVK(1, 2, 3, 4)
Var point As New NSPointZVK(-1, 0.5)
Var numbers() As Integer = Array(1, 2)
Var texts() As String = Array("x", "")
Var flags() As Boolean = Array(False)
Var reals() As Double = Array(0.25)
Var objects() As Variant = Array(outsider, "y")

Var d As New Dictionary
d.Value("empty") = ""
d.Value("ascii") = "plain"
d.Value("latin") = ConvertEncoding("café", Encodings.ISOLatin1)
d.Value("utf16") = ConvertEncoding("日本", Encodings.UTF16)
d.Value("integer") = -9223372036854775807 - 1
d.Value("int32") = i32
d.Value("uint32") = u32
d.Value("uint64") = u64
d.Value("single") = sgl
d.Value("double") = 0.1
d.Value("boolean") = True
d.Value("nil") = Nil
d.Value("date") = New Date(2021, 6, 1, 8, 30, 0, 2)
d.Value("datetime") = New DateTime(1700000000, New TimeZone(3600))
d.Value("bytes") = bytes
d.Value("folder") = folder
d.Value("inner") = inner
d.Value("integers") = numbers
d.Value("texts") = texts
d.Value("flags") = flags
d.Value("reals") = reals
d.Value("objects") = objects
d.Value("rect") = rect
d.Value("point") = point
d.Value("color") = col
d.Value("outsider") = outsider
' Keys of every kind.
d.Value(7) = "integer key"
d.Value(2.5) = "double key"
d.Value(False) = "boolean key"
d.Value(outsider) = "object key"

Var back As Dictionary = ProbeRoundTrip(d)
Print "round trip: " + Str(back.KeyCount) + " of " + Str(d.KeyCount) + ", new: " + Str(Not (back Is d))
List(back)

' Objects outside the chain are themselves; value objects and MemoryBlocks are new.
Print back.Value("outsider") Is outsider
Print back.Value(outsider) = "object key"
Var backRect As NSRectZVK = back.Value("rect")
Print Str(backRect Is rect) + " " + Str(backRect.Equal(rect))
Var backBytes As MemoryBlock = back.Value("bytes")
bytes.StringValue(0, 1) = "z"
Print Str(backBytes Is bytes) + " " + backBytes.StringValue(0, 3)
Var backInner As Dictionary = back.Value("inner")
Print Str(backInner Is inner) + " " + Str(backInner.Value("deep"))

' The same through the two dictionary services.
Var again As Dictionary = ProbeDictionaryRoundTrip(d)
Print "services: " + Str(again.KeyCount) + " " + Str(again.Value("outsider") Is outsider)

' The user info of a Cocoa exception host code raises, read back through UserInfo.
Var info As Dictionary
Sub RaiseWithInfo()
  Var userInfo As New Dictionary
  userInfo.Value("code") = 42
  userInfo.Value("where") = "Grüße"
  userInfo.Value(1.5) = Nil
  NSExceptionZVK.RaiseException(NSExceptionZVK.NSInvalidArgumentException, "with user info", userInfo)
End Sub
Try
  ProbeGuarded(AddressOf RaiseWithInfo)
  Print "not raised"
Catch e As NSExceptionZVK
  Print e.Name + ": " + e.Reason
  info = e.UserInfo
End Try
List(info)

' An exception raised without user info has none.
Sub RaiseWithout()
  NSExceptionZVK.RaiseException("QuillPlain", "no user info", Nil)
End Sub
Try
  ProbeGuarded(AddressOf RaiseWithout)
Catch e As NSExceptionZVK
  Print e.Name + " " + Str(e.UserInfo Is Nil)
End Try

' Dictionaries that hold themselves: a Cocoa dictionary holding itself becomes a host
' Dictionary holding itself, and a host Dictionary holding itself a Cocoa dictionary holding
' itself (the probe part reports the keys and cuts the Cocoa cycle); nothing recurses. The host
' cycles are cut here at the end, so that both Dictionaries can die.
Var ring As Dictionary = ProbeRing("ring")
Print "Cocoa cycle: " + Str(ring.KeyCount) + " " + ring.Value("name") + " " + _
    Str(ring.Value("me") Is ring)
ring.Remove("me")
Var own As New Dictionary
own.Value("name") = "own"
own.Value("me") = own
own.Value("again") = own
Print "host cycle: " + ProbeHoldsItself(own)
own.RemoveAll

' An empty Dictionary is an empty Dictionary both ways.
Var empty As Dictionary = ProbeRoundTrip(New Dictionary)
Print "empty: " + Str(empty.KeyCount)

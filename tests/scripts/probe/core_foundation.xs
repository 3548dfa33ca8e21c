' Core Foundation and Core Text objects that no earlier test of the order takes get the Core
' Foundation wrapper of their type, or CFObjectZVK where the host has no class for the type
' (CFBagZVK, CFBundleZVK, ...); the null object and the type identifier 1 give nil. A CTFont is
' toll-free bridged with NSFont, so the class chain takes it first, as a font.

Function WrapperOf(v As Variant) As String
  If v Is Nil Then Return "nil"
  If v IsA CFUUIDZVK Then Return "CFUUIDZVK"
  If v IsA CTFontZVK Then Return "CTFontZVK"
  If v IsA CFArrayZVK Then Return "CFArrayZVK"
  If v IsA CFBinaryDataZVK Then Return "CFBinaryDataZVK"
  If v IsA CFObjectZVK Then Return "CFObjectZVK"
  If v IsA NSFontZVK Then Return "NSFontZVK"
  If v IsA Variant Then Return "Variant " + Str(VarType(v))
  Return "another object"
End Function

Var types() As String = Array( _
  "CFBag", "CFUUID", "CFBundle", "CTFont", "CTFontCollection", "CTFrame", "CTFramesetter", _
  "CTGlyphInfo", "CTLine", "CTParagraphStyle", "CTRun", "CTTypesetter", "CTRunDelegate", _
  "CFOtherType", "CFTypeID1", "CFNull")
For Each name As String In types
  Print name + " -> " + WrapperOf(ProbeNewObject(name))
Next

' Core Foundation wrappers are not registered: converting the same object again makes a second
' wrapper, holding the object too.
Var uuid As CFUUIDZVK = ProbeNewObject("CFUUID")
Print uuid.Handle <> 0
Var again As CFUUIDZVK = ProbeRoundTrip(uuid)
Print again Is uuid
Print again.Handle = uuid.Handle

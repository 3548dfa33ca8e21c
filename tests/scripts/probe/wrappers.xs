' Cocoa objects become wrappers of the class the conversion order picks: the first class of the
' chain the object is kind of decides, and the generic entries and the generic factory walk from
' the object's own class up to the nearest class the host knows.

Function WrapperOf(v As Variant) As String
  If v Is Nil Then Return "nil"
  ' The most specific classes first.
  If v IsA NSTextFieldZVK Then Return "NSTextFieldZVK"
  If v IsA NSTableViewZVK Then Return "NSTableViewZVK"
  If v IsA NSViewZVK Then Return "NSViewZVK"
  If v IsA NSWindowZVK Then Return "NSWindowZVK"
  If v IsA NSColorZVK Then Return "NSColorZVK"
  If v IsA NSFontZVK Then Return "NSFontZVK"
  If v IsA NSImageZVK Then Return "NSImageZVK"
  If v IsA NSWorkspaceZVK Then Return "NSWorkspaceZVK"
  Return "another object"
End Function

Var classes() As String = Array( _
  "NSTextField", "NSSecureTextField", "NSSearchField", "NSComboBox", _
  "NSTableView", "NSOutlineView", "NSView", "NSButton", "NSScrollView", _
  "NSWindow", "NSPanel", "NSFontPanel", _
  "NSColor", "NSFont", "NSImage", "NSBitmapImageRep", "NSMenu", _
  "NSWorkspace", "PDFDocument", "NoSuchClass")
For Each name As String In classes
  Print name + " -> " + WrapperOf(ProbeNewObject(name))
Next

' A registered wrapper comes back as itself, for as long as it lives.
Var field As NSTextFieldZVK = ProbeNewObject("NSSecureTextField")
Print ProbeRoundTrip(field) Is field
Print ProbeDescription(field).BeginsWith("NSSecureTextField: ")
Print field.Handle <> 0

' A wrapper that dies leaves the registry: new objects, which may take a dead one's address, get
' wrappers of their own.
Var last As Variant
For i As Integer = 1 To 50
  Var view As Variant = ProbeNewObject("NSView")
  Assert Not (view Is last), "a new view got a dead view's wrapper"
  Assert ProbeRoundTrip(view) Is view
  last = view
Next
Print "done"

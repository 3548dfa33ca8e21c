' A walk through what the Quill plugin offers a script today.
' Run it with:  quill-host run examples/tour.xs
'
' The plugin registers a module, QuillGlobalsZVK. Its hidden shared property Debugging
' switches the plugin's debug log; it starts on when the host process has ZVKDEBUG=1
' (quill-host run --debug). Module members are global names too.
Print "Debugging is " + Str(QuillGlobalsZVK.Debugging)
Debugging = True
Print "Debugging is now " + Str(Debugging)
Debugging = False

' Value classes over the Cocoa geometry records. Each has a parameterless constructor, one from
' its numbers, one from its string form and one from a pointer to a record (Handle).
Var origin As New NSPointZVK(10, 20)
Var size As New NSSizeZVK(300, 200)
Var frame As New NSRectZVK(origin.X, origin.Y, size.Width, size.Height)
Print "frame " + frame.String + ", centre at " + Str(frame.MidX) + ", " + Str(frame.MidY)
Var inner As NSRectZVK = frame.Inset(10, 10)
Print "inset " + inner.String + ", inside the frame: " + Str(frame.Contains(inner))
Var parsed As New NSRectZVK("{{0, 0}, {50, 50}}")
Print "union " + frame.Union(parsed).String
Print "the same record through its Handle: " + Str(New NSRectZVK(frame.Handle).Equal(frame))
' Operator_Convert gives each its string form wherever a String is wanted.
Var asText As String = origin
Print "a point as text: " + asText

Var range As NSRangeZVK = NSMakeRangeZVK(5, 10)
Print "range " + range.String + " ends at " + Str(range.MaxRange) + "; contains 12: " + _
  Str(range.LocationInRange(12))
Var insets As New NSEdgeInsetsZVK(1, 2, 3, 4)
Print "insets top " + Str(insets.Top) + ", right " + Str(insets.Right)

' String functions of the module: comparison with Cocoa's options (1 ignores case) and sorting
' of String arrays, which cross into the plugin as host arrays.
Print NSStringCompareZVK("apple", "Banana", 0)
Print NSStringCompareZVK("apple", "Banana", 1)
Var fruit() As String = NSStringArraySortZVK(Array("pear", "apple", "Banana"), 1)
Print Join(fruit, ", ")

' The host's own classes are there as well: the RuntimeException family. Plugin functions
' raise them too, and the script catches them by class.
Try
  Raise New UnsupportedOperationException("not yet", 3)
Catch e As RuntimeException
  Print e.Message + " (" + Str(e.ErrorNumber) + ")"
End Try
Try
  Var fromNothing As New NSPointZVK(Nil)
Catch e As NilObjectException
  Print "NilObjectException: " + e.Message
End Try

' NSExceptionZVK is the host exception that stands for a Cocoa exception; it derives from
' RuntimeException and names Cocoa's standard exceptions.
Print NSExceptionZVK.NSInvalidArgumentException
Print (New NSExceptionZVK) IsA RuntimeException

' A Cocoa exception that nothing catches reaches the plugin's uncaught-exception handler. A
' subclass of NSExceptionHandlerZVK hears of it through its CaughtException event; then the
' application ends, as it does on the real system (the handler's report goes to standard error).
Class Reporter Inherits NSExceptionHandlerZVK
  Event CaughtException(e As NSExceptionZVK, isMainThread As Boolean)
    Print "uncaught " + e.Name + ": " + e.Reason
  End Event
End Class
Var reporter As New Reporter
NSExceptionZVK.RaiseException(NSExceptionZVK.NSGenericException, "the end of the tour", Nil)
Print "never printed"

' NSExceptionHandlerZVK: a Cocoa exception that nothing catches (raised by
' NSExceptionZVK.RaiseException outside any plugin function) reaches the plugin's uncaught-
' exception handler, which raises the CaughtException event of the handler object, shows its
' alert and ends the application; nothing after the raise runs.
Class Reporter Inherits NSExceptionHandlerZVK
  Event CaughtException(e As NSExceptionZVK, isMainThread As Boolean)
    Print "caught " + e.Name + ": " + e.Reason
    Print "main thread: " + Str(isMainThread)
    Print "stack frames: " + Str(e.callStackSymbols.Count > 0)
  End Event
End Class
Var reporter As New Reporter
NSExceptionHandlerZVK.Disable
NSExceptionHandlerZVK.Enable
Print "raising"
NSExceptionZVK.RaiseException(NSExceptionZVK.NSRangeException, "index 7 beyond bounds", Nil)
Print "never"

' Methods of a plugin class, chosen by declaration: constructors, overloads by argument type,
' default values, narrow parameter types, colours, Assigns, ByRef, objects in and out; shared
' methods and module methods with overloads.
Var plain As New ScriptFixtureCounter(0)
Var c As New ScriptFixtureCounter(10)
Print plain.Count
Print c.Count
Print c.Add(5)
Print c.Add(0.5)
c.Label = "n"
Print c.Add("ote")
Print c.Describe
Print c.Greet("Ada")
Print c.Greet("Ada", "?")
Print c.Narrow(70000, 300, 0.25)
Print c.Paint(&c102030)
c.Name = "renamed"
Print c.Label
Print c.Same(c)
Print c.Same(plain)
Print c.Echo(plain) Is plain
Print c.Echo(Nil) Is Nil
Var a As Integer = 1
Var b As Integer = 2
c.Swap(a, b)
Print Str(a) + " " + Str(b)
Var list() As Integer = Array(7, 8)
c.Swap(list(0), list(1))
Print Str(list(0)) + " " + Str(list(1))
Var word As String = "core"
c.Decorate(word)
c.Decorate(word)
Print word
c.Add 1
Print c.Count
Var m As ScriptFixtureCounter = ScriptFixtureCounter.Make(99)
Print m.Count
Print Twice(21)
Print Twice("ab")
Print ScriptFixtureGlobals.Twice(4)

Var i As Integer
i = "text"

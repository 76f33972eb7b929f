Channel(X)	Channel(Y)	Channel(X)	Channel(Y)	Channel(X)	Channel(Y)

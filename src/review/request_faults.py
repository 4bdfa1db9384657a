"""Why a request to the review server is not done, apart from a refused path (served_paths.Refused) and a value
that fails its checks (ValueError): each becomes its HTTP status, with the text as the answer."""


class NotFound(Exception):
    """The request names no scan or file there is (404)."""


class Conflict(Exception):
    """The request cannot be done in the present state: no fix saved, no dataset to apply it to (409)."""

# SPDX-License-Identifier: MIT
"""Checks torsvit's JSON outputs against the schemas of schema/.

    validate_json.py SCHEMA_DIR KIND FILE|-      one document (KIND.schema.json);
                                                 JSON lines for batch-line and
                                                 size-line, each line a document
    validate_json.py SCHEMA_DIR --schemas        every schema file is a sound
                                                 draft 2020-12 schema

Exit status 0 when everything is valid, 1 with each fault on standard error
(its place in the document and the schema's word), 2 for bad use. The tests
import it too (Schemas.check).

Debian's python3-jsonschema (4.10 in bookworm) resolves the schemas' refer-
ences with a RefResolver; later releases with the referencing package.
"""
import json
import os
import sys

import jsonschema

LINES = ("batch-line", "size-line")


class Schemas:
    """Every schema of a folder, each found by the name of its file or its $id."""

    def __init__(self, folder):
        self.by_name = {}
        for name in sorted(os.listdir(folder)):
            if name.endswith(".schema.json"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    self.by_name[name[: -len(".schema.json")]] = json.load(f)
        if not self.by_name:
            raise SystemExit(f"validate_json: no schema in {folder}")
        self.by_id = {s["$id"]: s for s in self.by_name.values()}
        self._validators = {}

    def validator(self, kind):
        if kind not in self._validators:
            if kind not in self.by_name:
                raise KeyError(f"no schema {kind}.schema.json (there are {', '.join(self.by_name)})")
            schema = self.by_name[kind]
            try:
                from referencing import Registry, Resource

                registry = Registry().with_resources(
                    (i, Resource.from_contents(s)) for i, s in self.by_id.items())
                v = jsonschema.Draft202012Validator(schema, registry=registry)
            except ImportError:
                resolver = jsonschema.RefResolver(schema["$id"], schema, store=dict(self.by_id))
                v = jsonschema.Draft202012Validator(schema, resolver=resolver)
            self._validators[kind] = v
        return self._validators[kind]

    def faults(self, kind, document):
        """The faults of one document, each as a line of text; [] when valid."""
        found = []
        for e in sorted(self.validator(kind).iter_errors(document), key=lambda e: list(e.path)):
            # A value of a choice (a spring or null) is named by the fault
            # of the branch it nearly took, not by the whole value.
            while e.context:
                e = max(e.context, key=lambda c: (len(c.absolute_path), c.validator != "type"))
            where = "/".join(str(p) for p in e.absolute_path) or "(the document)"
            found.append(f"{kind}: {where}: {e.message[:300]}")
        return found

    def check(self, kind, text):
        """The faults of an output as the command wrote it: one document, or
        JSON lines for the kinds that stream them."""
        texts = [l for l in text.splitlines() if l.strip()] if kind in LINES else [text]
        if not texts and kind not in LINES:  # a stream may be empty
            return [f"{kind}: no document"]
        found = []
        for n, t in enumerate(texts, 1):
            try:
                doc = json.loads(t)
            except ValueError as e:
                found.append(f"{kind}: line {n}: not JSON: {e}")
                continue
            found += [(f"line {n}: " if kind in LINES else "") + f for f in self.faults(kind, doc)]
        return found

    def unsound(self):
        """The schema files that are no valid draft 2020-12 schema."""
        found = []
        for name, s in self.by_name.items():
            try:
                jsonschema.Draft202012Validator.check_schema(s)
            except jsonschema.SchemaError as e:
                found.append(f"{name}.schema.json: {e.message}")
            if s.get("$schema") != "https://json-schema.org/draft/2020-12/schema":
                found.append(f"{name}.schema.json: not declared as draft 2020-12")
        return found


def main(argv):
    if len(argv) == 3 and argv[2] == "--schemas":
        schemas = Schemas(argv[1])
        faults = schemas.unsound()
        # Each schema compiles with its references resolved.
        for kind in schemas.by_name:
            try:
                schemas.faults(kind, {})
            except Exception as e:  # an unresolvable $ref
                faults.append(f"{kind}.schema.json: {e}")
    elif len(argv) == 4:
        schemas = Schemas(argv[1])
        if argv[3] == "-":
            text = sys.stdin.buffer.read().decode("utf-8")
        else:
            with open(argv[3], encoding="utf-8") as f:
                text = f.read()
        try:
            faults = schemas.check(argv[2], text)
        except KeyError as e:
            print(f"validate_json: {e.args[0]}", file=sys.stderr)
            return 2
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for f in faults:
        print(f, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
